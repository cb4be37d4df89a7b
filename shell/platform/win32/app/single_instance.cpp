#include "platform/win32/app/single_instance.hpp"

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/window/win32_window.hpp"

namespace qorvi::win32 {
namespace {

// How long one look for the running window waits before looking again, and how long a window
// may take to answer before it is passed over.
constexpr DWORD retry_ms = 100;
constexpr UINT answer_ms = 5000;

}  // namespace

UINT register_second_start_message(std::string_view identifier) {
    return RegisterWindowMessageW(to_wide(std::string(identifier) + ".second-start").c_str());
}

std::wstring instance_mutex_name(std::string_view identifier) {
    // "Local\": the user's session, so two users of one machine each run their own.
    return L"Local\\" + to_wide(std::string(identifier) + ".instance");
}

SingleInstance::~SingleInstance() {
    if (owned_) {
        ReleaseMutex(mutex_.get());
    }
}

Outcome<std::unique_ptr<SingleInstance>> SingleInstance::claim(std::string_view identifier,
                                                               DWORD patience_ms) {
    const std::wstring name = instance_mutex_name(identifier);
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex) {
        return Failure{"the program's instance mutex cannot be made (error " +
                       std::to_string(GetLastError()) + ")"};
    }
    const UINT message = register_second_start_message(identifier);
    if (message == 0) {
        return Failure{"the second-start message cannot be registered"};
    }
    const DWORD start = GetTickCount();
    for (;;) {
        // Owning the mutex is being the instance: it is free, or its owner died (abandoned).
        const DWORD waited = WaitForSingleObject(mutex.get(), 0);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(mutex), true));
        }
        if (waited == WAIT_FAILED) {
            return Failure{"the program's instance mutex cannot be waited for"};
        }
        if (ask_running_window_to_show(message)) {
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(mutex), false));
        }
        // The running one has no window yet (still starting) or is ending: wait for it to end,
        // or look for its window again.
        if (GetTickCount() - start >= patience_ms) {
            return Failure{"the program is already running but does not answer"};
        }
        const DWORD freed = WaitForSingleObject(mutex.get(), retry_ms);
        if (freed == WAIT_OBJECT_0 || freed == WAIT_ABANDONED) {
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(mutex), true));
        }
    }
}

bool ask_running_window_to_show(UINT message) {
    HWND after = nullptr;
    // By class, hidden windows included (a window hidden in the tray is still there); the title
    // is not looked at, so another program's window of the same title is never asked.
    while ((after = FindWindowExW(nullptr, after, Win32Window::class_name, nullptr)) != nullptr) {
        DWORD process = 0;
        if (GetWindowThreadProcessId(after, &process) == 0 || process == GetCurrentProcessId()) {
            continue;
        }
        AllowSetForegroundWindow(process);
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(after, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, answer_ms,
                                &answer) != 0 &&
            static_cast<LRESULT>(answer) == second_start_answer) {
            return true;
        }
    }
    return false;
}

}  // namespace qorvi::win32
