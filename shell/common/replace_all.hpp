#pragma once

#include <string>
#include <string_view>

namespace qorvi {

// Replaces every `from` in `text` with `to`; for filling in the placeholders of embedded scripts.
inline void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace qorvi
