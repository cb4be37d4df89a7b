#include "web/held_keys.hpp"

#include <algorithm>

namespace qorvi::web {

bool HeldKeys::pressed(std::uint32_t key) {
    if (std::find(down_.begin(), down_.end(), key) != down_.end()) {
        return false;
    }
    if (down_.size() < most) {
        down_.push_back(key);
    }
    return true;
}

void HeldKeys::released(std::uint32_t key) {
    std::erase(down_, key);
}

}  // namespace qorvi::web
