#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/outcome.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

// What the running program's main window answers the second-start message with. A window of
// another program that merely shares the class or the title answers something else (0 from
// DefWindowProc), so it is never taken for ours.
inline constexpr LRESULT second_start_answer = 0x51525649;

// The message a second start sends to the running program's main window, registered by a name
// derived from the identifier, so that both processes get the same number.
UINT register_second_start_message(std::string_view identifier);

// The name of the mutex that marks the one running instance in the user's session.
std::wstring instance_mutex_name(std::string_view identifier);

// The program's claim to be the one instance of the session: a named mutex in the session's
// namespace, owned by the UI thread while the process runs (a process that dies leaves it
// abandoned, which the next start takes over). Taken before the profile or the web view is
// touched, so two processes never open the profile.
class SingleInstance {
public:
    // Claims the instance, or hands over to the one running: that one shows, un-minimises and
    // raises its main window, and this start is told to end. While the running one is still
    // starting (no window answers yet) this waits and asks again; one that neither answers nor
    // ends within `patience_ms` is a failure, never a reason to run a second copy.
    static Outcome<std::unique_ptr<SingleInstance>> claim(std::string_view identifier,
                                                          DWORD patience_ms = 15000);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    SingleInstance(SingleInstance&&) = delete;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    // True when another process runs the program and has been told to show itself.
    [[nodiscard]] bool handed_over() const { return !owned_; }

private:
    SingleInstance(UniqueHandle mutex, bool owned) : mutex_(std::move(mutex)), owned_(owned) {}

    UniqueHandle mutex_;
    bool owned_;
};

// Looks for the running program's main window by its window class and asks each such window to
// show itself until one answers as ours; true when one did. Each is allowed to take the
// foreground first, since a background process's raise is otherwise refused.
bool ask_running_window_to_show(UINT message);

}  // namespace qorvi::win32
