#pragma once

#include <chrono>
#include <optional>

namespace qorvi::web {

// How long to wait before reloading a page whose web process died. A page that kills its
// process as soon as it loads would otherwise have the machine reload it without end: the wait
// starts at a second and doubles with every death that follows within a minute of the last
// reload, up to a minute; a page that has stayed up for a minute starts again at a second.
class ReloadBackoff {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds first_wait{1000};
    static constexpr std::chrono::milliseconds longest_wait{60000};

    // The wait before the reload that follows a death at `now`.
    std::chrono::milliseconds on_death(Clock::time_point now);

private:
    std::optional<Clock::time_point> last_reload_;
    std::chrono::milliseconds wait_{0};
};

}  // namespace qorvi::web
