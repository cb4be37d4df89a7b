#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qorvi::fuzz {

// A broken invariant must stop the run so libFuzzer keeps the input; the message says which.
inline void check(bool holds, std::string_view what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()),
                     what.data());
        std::abort();
    }
}

}  // namespace qorvi::fuzz
