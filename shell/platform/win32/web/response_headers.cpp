#include "platform/win32/web/response_headers.hpp"

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::win32 {

std::wstring header_lines(const store::PageResponse& response) {
    std::string lines;
    for (const auto& [name, value] : response.headers) {
        if (name.empty()) {
            continue;
        }
        if (!lines.empty()) {
            lines += "\r\n";
        }
        lines.append(name).append(": ").append(value);
    }
    return to_wide(lines);
}

}  // namespace qorvi::win32
