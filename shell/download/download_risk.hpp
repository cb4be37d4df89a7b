#pragma once

#include <string_view>

namespace qorvi::download {

// Whether a downloaded file is of a kind that runs when opened rather than being read: desktop
// entries, shell and other scripts, executables, installers and packages of any platform. Judged
// by the last extension of the name it is saved under (so "song.mp3.exe" is one) and by the type
// the server declared for it (so is a "setup" declared as a Windows program); either suffices.
// Both comparisons ignore case, and the type's parameters ("; charset=...") do not count.
bool is_risky(std::string_view file_name, std::string_view declared_type);

}  // namespace qorvi::download
