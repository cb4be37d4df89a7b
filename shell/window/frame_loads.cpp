#include "window/frame_loads.hpp"

#include <algorithm>

namespace qorvi::window {

void FrameLoads::page_changed() {
    frame_shown_ = false;
    retry_ = false;
    decided_.clear();
    loads_.clear();
}

void FrameLoads::retry_asked() {
    retry_ = true;
}

void FrameLoads::navigation_decided() {
    decided_.push_back(retry_ || !frame_shown_);
    retry_ = false;
    if (decided_.size() > most) {
        decided_.pop_front();
    }
}

bool FrameLoads::document_requested(Load load) {
    if (decided_.empty()) {
        return false;
    }
    const bool fills = decided_.front();
    decided_.pop_front();
    std::erase_if(loads_, [&](const Followed& f) { return f.load == load; });
    loads_.push_back({load, fills, false});
    while (loads_.size() > most) {
        const auto spare =
            std::find_if(loads_.begin(), loads_.end(), [](const Followed& f) { return !f.fills; });
        loads_.erase(spare != loads_.end() ? spare : loads_.begin());
    }
    return true;
}

void FrameLoads::frame_document_started() {
    frame_shown_ = true;
}

void FrameLoads::started(Load load) {
    if (const auto it = find(load); it != loads_.end()) {
        it->started = true;
    }
}

std::vector<FrameLoads::Followed>::iterator FrameLoads::find(Load load) {
    return std::find_if(loads_.begin(), loads_.end(),
                        [&](const Followed& f) { return f.load == load; });
}

std::vector<FrameLoads::Followed>::const_iterator FrameLoads::find(Load load) const {
    return std::find_if(loads_.begin(), loads_.end(),
                        [&](const Followed& f) { return f.load == load; });
}

bool FrameLoads::follows(Load load) const {
    return find(load) != loads_.end();
}

bool FrameLoads::fills_frame(Load load) const {
    const auto it = find(load);
    return it != loads_.end() && it->fills;
}

bool FrameLoads::filling() const {
    return std::any_of(loads_.begin(), loads_.end(), [](const Followed& f) { return f.fills; });
}

FrameLoads::Meaning FrameLoads::finished(Load load) {
    const auto it = find(load);
    if (it == loads_.end()) {
        return Meaning::Nothing;  // a failed load is reported finished as well
    }
    const bool counted = counts(*it);
    loads_.erase(it);
    return counted ? Meaning::Answered : Meaning::Nothing;
}

FrameLoads::Meaning FrameLoads::failed(Load load) {
    const auto it = find(load);
    if (it == loads_.end()) {
        return Meaning::Nothing;  // one failure may be reported twice
    }
    const bool counted = counts(*it);
    loads_.erase(it);
    return counted ? Meaning::Failed : Meaning::Nothing;
}

bool FrameLoads::interrupted(Load load) {
    const auto it = find(load);
    if (it == loads_.end()) {
        return false;
    }
    const bool filled = it->fills;
    loads_.erase(it);
    const bool coming = std::find(decided_.begin(), decided_.end(), true) != decided_.end();
    return filled && !filling() && !coming;
}

}  // namespace qorvi::window
