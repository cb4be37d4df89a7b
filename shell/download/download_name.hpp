#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvi::download {

// The longest name a download is saved under before a number is added. File systems allow 255
// bytes; the rest is room for " (NNNN)" and the temporary name's dot and suffix.
inline constexpr std::size_t max_name_bytes = 200;
// An extension longer than this is treated as part of the name when a long name is shortened.
inline constexpr std::size_t max_extension_bytes = 16;
// Given to a download whose suggested name has nothing usable left.
inline constexpr std::string_view fallback_name = "download";
// How many numbered names are tried before a download is given up.
inline constexpr unsigned max_name_number = 9999;

// Reduces a name suggested by a server (or taken from an address) to a plain file name that
// stays in the folder it is saved in and reads as what it is: only the last path segment is kept,
// control characters (C0, C1, the line and paragraph separators and the bidirectional controls)
// and invalid UTF-8 become "_", leading dots and spaces go (no hidden files, no "." or ".."), and
// an over-long name is shortened on a character boundary, keeping its extension. Every notice
// names a download by this name.
std::string safe_file_name(std::string_view suggested);

// The n-th choice of name for a file called `name`: the name itself for 0, else
// "stem (n).ext" — the number goes before the last extension, or at the end when there is none.
std::string numbered_name(std::string_view name, unsigned n);

// Template of the temporary name a download is written to beside its final name, for mkstemp:
// hidden, and marked as unfinished.
std::string temporary_name_template(std::string_view final_name);

}  // namespace qorvi::download
