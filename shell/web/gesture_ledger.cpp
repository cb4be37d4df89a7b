#include "web/gesture_ledger.hpp"

#include <algorithm>

namespace qorvi::web {

void GestureLedger::user_input(Input kind, Clock::time_point now) {
    ++input_;
    input_kind_ = kind;
    if (kind == Input::Press) {
        last_press_ = input_;
        last_press_at_ = now;
    }
}

void GestureLedger::navigation_asked(std::string_view address, bool user_gesture) {
    std::erase_if(asked_, [&](const Asked& entry) { return entry.address == address; });
    const bool fresh = user_gesture && input_ > spent_;
    asked_.push_back(
        {std::string(address), fresh ? input_ : 0, user_gesture && input_kind_ == Input::OtherKey});
    if (asked_.size() > remembered) {
        asked_.pop_front();
    }
}

void GestureLedger::download_chosen(std::string_view address) {
    // Apart from the other gestures: the choice lets its own download through and nothing else,
    // and nothing else spends it.
    chosen_.emplace_back(address);
    if (chosen_.size() > remembered) {
        chosen_.pop_front();
    }
}

GestureLedger::Named GestureLedger::take(std::string_view address) {
    const auto it = std::find_if(asked_.begin(), asked_.end(),
                                 [&](const Asked& entry) { return entry.address == address; });
    if (it == asked_.end()) {
        return Named::Nothing;
    }
    const Asked entry = *it;
    asked_.erase(it);
    if (entry.typed) {
        return Named::Typing;
    }
    if (entry.gesture == 0 || entry.gesture <= spent_) {
        return Named::Nothing;
    }
    spent_ = entry.gesture;
    return Named::Gesture;
}

bool GestureLedger::spend(std::string_view address) {
    return take(address) == Named::Gesture;
}

bool GestureLedger::spend_for_download(std::string_view address, Clock::time_point now) {
    if (const auto it = std::find(chosen_.begin(), chosen_.end(), address); it != chosen_.end()) {
        chosen_.erase(it);
        return true;
    }
    switch (take(address)) {
        case Named::Gesture:
            return true;
        case Named::Typing:
            return false;  // the engine said what led to it, and it was no request of the user's
        case Named::Nothing:
            break;
    }
    if (last_press_ <= spent_ || now < last_press_at_ || now - last_press_at_ > download_bound) {
        return false;
    }
    spent_ = last_press_;
    return true;
}

}  // namespace qorvi::web
