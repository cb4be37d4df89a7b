#include "web/reload_backoff.hpp"

#include <algorithm>

namespace qorvi::web {

std::chrono::milliseconds ReloadBackoff::on_death(Clock::time_point now) {
    const bool in_a_run = last_reload_ && now - *last_reload_ < longest_wait;
    wait_ = in_a_run ? std::min(wait_ * 2, longest_wait) : first_wait;
    last_reload_ = now + wait_;
    return wait_;
}

}  // namespace qorvi::web
