#include "web/find_count.hpp"

#include <algorithm>

namespace qorvi::web {

void FindCount::found(unsigned matches) {
    if (matches == 0) {
        none();
        return;
    }
    state_ = State::Found;
    index_ = 1;
    matches_ = std::min(matches, most + 1);
}

void FindCount::none() {
    state_ = State::None;
    index_ = 0;
    matches_ = 0;
}

void FindCount::clear() {
    state_ = State::Idle;
    index_ = 0;
    matches_ = 0;
}

void FindCount::step(bool forward) {
    if (state_ != State::Found) {
        return;
    }
    if (matches_ > most) {
        // Uncounted: the steps are counted, the way round is not known.
        index_ = forward ? std::min(index_ + 1, most) : std::max(index_ - 1, 1U);
        return;
    }
    index_ = forward ? index_ % matches_ + 1 : (index_ + matches_ - 2) % matches_ + 1;
}

std::string FindCount::label() const {
    switch (state_) {
        case State::Idle:
            return {};
        case State::None:
            return "无结果";
        case State::Found:
            break;
    }
    const std::string total =
        matches_ > most ? std::to_string(most) + "+" : std::to_string(matches_);
    return "第 " + std::to_string(index_) + " 个，共 " + total + " 个";
}

}  // namespace qorvi::web
