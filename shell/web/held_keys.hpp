#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorvi::web {

// Tells a key's first press from the presses the keyboard repeats while it is held, for key
// events that carry no repeat flag (the toolkit's on Linux): a press of a key that is down
// already, its release not yet seen, is a repeat. Keys are the hardware's codes, so a press and
// its release match whatever modifiers changed in between.
class HeldKeys {
public:
    // Keys held at once, at most; beyond that a press counts as a first one.
    static constexpr std::size_t most = 16;

    // A press of `key`: true when it is the key's first since its last release.
    bool pressed(std::uint32_t key);
    void released(std::uint32_t key);
    // The keyboard left the view (its focus went elsewhere), which then sees no releases.
    void clear() { down_.clear(); }

private:
    std::vector<std::uint32_t> down_;
};

}  // namespace qorvi::web
