#include "web/gesture_ledger.hpp"

#include <algorithm>

namespace qorvi::web {

void GestureLedger::user_input(Input kind, Clock::time_point now) {
    ++input_;
    if (kind == Input::Press) {
        last_press_ = input_;
        last_press_at_ = now;
    }
}

void GestureLedger::navigation_asked(std::string_view address, bool user_gesture) {
    std::erase_if(asked_, [&](const auto& entry) { return entry.first == address; });
    const std::uint64_t gesture = user_gesture && input_ > spent_ ? input_ : 0;
    asked_.emplace_back(std::string(address), gesture);
    if (asked_.size() > remembered) {
        asked_.pop_front();
    }
}

bool GestureLedger::spend(std::string_view address) {
    const auto it = std::find_if(asked_.begin(), asked_.end(),
                                 [&](const auto& entry) { return entry.first == address; });
    if (it == asked_.end()) {
        return false;
    }
    const std::uint64_t gesture = it->second;
    asked_.erase(it);
    if (gesture == 0 || gesture <= spent_) {
        return false;
    }
    spent_ = gesture;
    return true;
}

bool GestureLedger::spend_for_download(std::string_view address, Clock::time_point now) {
    if (spend(address)) {
        return true;
    }
    if (last_press_ <= spent_ || now < last_press_at_ || now - last_press_at_ > download_bound) {
        return false;
    }
    spent_ = last_press_;
    return true;
}

}  // namespace qorvi::web
