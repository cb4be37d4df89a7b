#include "download/download_name.hpp"

#include <cstdint>

namespace qorvi::download {
namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is not a valid one (overlong
// forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0U) != 0x80U) {
            return 0;
        }
        code = (code << 6U) | (byte(at + i) & 0x3FU);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The code point of the valid UTF-8 sequence of `length` bytes at `at`.
std::uint32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    if (length == 1) {
        return byte(0);
    }
    std::uint32_t code = byte(0) & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6U) | (byte(i) & 0x3FU);
    }
    return code;
}

// Characters that are no part of a name a person reads: the C0 and C1 controls, the line and
// paragraph separators, and the bidirectional controls, which reorder what follows them, so that
// "invoice\u202Efdp.sh" would show as "invoicehs.pdf" in a notice and the file manager.
bool is_control(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The longest prefix of valid UTF-8 `text` that fits in `bytes`.
std::string_view cut(std::string_view text, std::size_t bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + utf8_length(text, end);
        if (next > bytes) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

std::string_view trim_trailing_spaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Where the extension starts ("." included), or npos. A leading dot is not one.
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    // "/" and "\\" both count: a name from a Windows server uses the one, an attack either.
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        suggested.remove_prefix(separator + 1);
    }

    std::string clean;
    clean.reserve(suggested.size());
    for (std::size_t at = 0; at < suggested.size();) {
        const std::size_t length = utf8_length(suggested, at);
        if (length == 0 || is_control(code_point(suggested, at, length))) {
            clean += '_';
            at += length == 0 ? 1 : length;
            continue;
        }
        clean.append(suggested.substr(at, length));
        at += length;
    }

    std::string_view name(clean);
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) {
        name.remove_prefix(1);
    }
    name = trim_trailing_spaces(name);
    if (name.empty()) {
        return std::string(fallback_name);
    }
    if (name.size() <= max_name_bytes) {
        return std::string(name);
    }

    std::size_t dot = extension_start(name);
    if (dot != std::string_view::npos && name.size() - dot > max_extension_bytes) {
        dot = std::string_view::npos;
    }
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    return std::string(trim_trailing_spaces(cut(stem, max_name_bytes - extension.size()))) +
           std::string(extension);
}

std::string numbered_name(std::string_view name, unsigned n) {
    if (n == 0) {
        return std::string(name);
    }
    const std::size_t dot = extension_start(name);
    const std::string number = " (" + std::to_string(n) + ")";
    if (dot == std::string_view::npos) {
        return std::string(name) + number;
    }
    return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

std::string temporary_name_template(std::string_view final_name) {
    return "." + std::string(final_name) + ".XXXXXX.part";
}

}  // namespace qorvi::download
