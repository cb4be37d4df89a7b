#pragma once

#include "common/outcome.hpp"

namespace qorvi::win32 {

// The caption of the box that tells a user why the program did not start.
inline constexpr const char* failure_notice_title = "Qorvi音乐社区";

// Shows the start-up failure as start-up writes it to standard error, in a message box of its
// own (no owner, error icon), and returns when the user has dismissed it.
void show_failure_notice(const Failure& failure);

}  // namespace qorvi::win32
