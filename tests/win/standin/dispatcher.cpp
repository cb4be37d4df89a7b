#include "dispatcher.hpp"

#include <memory>

#include "control_channel.hpp"

namespace qorvi::standin {
namespace {

constexpr UINT run_task = WM_APP + 1;
constexpr UINT_PTR poll_timer = 1;
// Often enough that a test's command is taken up at once, rarely enough to cost nothing.
constexpr UINT poll_milliseconds = 50;
constexpr const wchar_t* class_name = L"QorviStandInDispatcher";

// The library's instance, set once at load.
HINSTANCE& instance() {
    static HINSTANCE value = nullptr;
    return value;
}
// The dispatcher window tasks are posted to, while an environment exists.
HWND& current() {
    static HWND window = nullptr;
    return window;
}

}  // namespace

HINSTANCE module_instance() {
    return instance();
}
void set_module_instance(HINSTANCE instance_of_library) {
    instance() = instance_of_library;
}

HWND Dispatcher::make_window() {
    WNDCLASSW type{};
    type.lpfnWndProc = procedure;
    type.hInstance = instance();
    type.lpszClassName = class_name;
    RegisterClassW(&type);
    return CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(),
                           nullptr);
}

Dispatcher::Dispatcher() : window_(make_window()) {
    SetTimer(window_, poll_timer, poll_milliseconds, nullptr);
    current() = window_;
}

Dispatcher::~Dispatcher() {
    if (current() == window_) {
        current() = nullptr;
    }
    KillTimer(window_, poll_timer);
    DestroyWindow(window_);
}

void Dispatcher::post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    if (current() != nullptr &&
        PostMessageW(current(), run_task, 0, reinterpret_cast<LPARAM>(owned.get())) != FALSE) {
        owned.release();  // NOLINT(bugprone-unused-return-value): the message owns it now
    }
}

LRESULT CALLBACK Dispatcher::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_task) {
        // The pointer post() put in the message.
        const std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lparam));  // NOLINT(performance-no-int-to-ptr)
        (*task)();
        return 0;
    }
    if (message == WM_TIMER && wparam == poll_timer) {
        poll_commands();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qorvi::standin
