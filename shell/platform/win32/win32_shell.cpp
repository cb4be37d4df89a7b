#include "platform/win32/win32_shell.hpp"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/second_start.hpp"
#include "bridge/page_script.hpp"
#include "platform/win32/app/single_instance.hpp"
#include "platform/win32/app/taskbar_identity.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/window/icon_image.hpp"

namespace qorvi::win32 {
namespace {

constexpr const wchar_t* task_class_name = L"QorviTasks";

void CALLBACK run_pooled(PTP_CALLBACK_INSTANCE /*instance*/, void* context) {
    // Takes back the ownership that spawn() releases, so the task is freed once it has run.
    const std::unique_ptr<runtime::Task> task(static_cast<runtime::Task*>(context));
    (*task)();
}

DWORD WINAPI run_alone(void* context) {
    const std::unique_ptr<runtime::Task> task(static_cast<runtime::Task*>(context));
    (*task)();
    return 0;
}

}  // namespace

Status start_process(std::string_view app_id) {
    // First: the taskbar groups and pins by this name from the first window on, and the web view
    // runtime would otherwise name the process itself. Refused, the program goes on as it is.
    static_cast<void>(claim_taskbar_identity(app_id));
    // Looked up rather than linked: older systems lack the call and keep their own scaling.
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto set_context = user != nullptr
                                 ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                       GetProcAddress(user, "SetProcessDpiAwarenessContext")))
                                 : nullptr;
    if (set_context == nullptr ||
        set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) == FALSE) {
        SetProcessDPIAware();
    }
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        return Failure{"COM cannot be started on the UI thread"};
    }
    return Done{};
}

Win32Shell::Win32Shell(ShellBuilder builder, StartupContext context)
    : builder_(std::move(builder)),
      context_(std::move(context)),
      ui_thread_(GetCurrentThreadId()),
      token_(bridge::new_message_token()),
      bridge_(context_.settings.page_access, context_.open_pattern, app_origin),
      store_(context_.assets, app_origin) {}

Win32Shell::~Win32Shell() {
    // Each window destroyed here first clears its own back pointer, so on_window_destroyed is not
    // called while the map is being emptied.
    windows_.clear();
    tray_.reset();
    if (task_window_) {
        SetWindowLongPtrW(task_window_.get(), GWLP_USERDATA, 0);
        // Tasks still queued would never run; free them with the window they were sent to.
        MSG message{};
        while (PeekMessageW(&message, task_window_.get(), task_message_, task_message_,
                            PM_REMOVE) != FALSE) {
            const std::unique_ptr<runtime::Task> dropped(
                reinterpret_cast<runtime::Task*>(message.lParam));
        }
    }
}

Status Win32Shell::start() {
    if (auto registered = Win32Window::register_class(); !registered) {
        return registered;
    }
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &Win32Shell::task_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = task_class_name;
    if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return Failure{"the task window class cannot be registered"};
    }
    task_message_ = RegisterWindowMessageW(L"QorviRunTask");
    second_start_message_ = register_second_start_message(context_.identity.identifier);
    task_window_.reset(CreateWindowExW(0, task_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!task_window_ || task_message_ == 0 || second_start_message_ == 0) {
        return Failure{"the event loop cannot be set up"};
    }
    // Until this is set, task_procedure finds no shell and leaves every message to the system.
    SetWindowLongPtrW(task_window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto icon = icon_from(context_.window_icon);
    if (!icon) {
        return icon.failure();
    }
    window_icon_ = std::move(icon).value();
    return Done{};
}

Status Win32Shell::create_tray(TrayHooks hooks) {
    // A program without a tray is no failure; tray() then stays null.
    if (!builder_.tray) {
        return Done{};
    }
    auto made = TrayIcon::create(
        *builder_.tray, context_.tray_icon,
        [this](const tray::TrayEvent& event) {
            for (const auto& handler : builder_.tray_handlers) {
                handler(*this, event);
            }
        },
        std::move(hooks));
    if (!made) {
        return made.failure();
    }
    tray_ = std::move(made).value();
    return Done{};
}

Status Win32Shell::create_windows(bool until_painted) {
    for (const auto& settings : context_.settings.windows) {
        auto window = Win32Window::create(*this, settings, window_icon_.get(), until_painted);
        if (!window) {
            return window.failure();
        }
        // On a failure, the windows made before it stay in the map. A repeated label replaces the
        // earlier entry.
        windows_[settings.label] = std::move(window).value();
    }
    return Done{};
}

int Win32Shell::run_loop() {
    // With no window, nothing would ever post the quit message that ends the loop.
    if (windows_.empty()) {
        return 0;
    }
    MSG message{};
    BOOL got = FALSE;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit status, and -1 for an error,
    // reported as status 1.
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

std::shared_ptr<Win32Window> Win32Shell::window(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<runtime::WindowHandle> Win32Shell::find_window(std::string_view label) {
    return window(label);
}

void Win32Shell::run_on_ui_thread(runtime::Task task) {
    // On the UI thread the task has finished when this returns, and it overtakes tasks still
    // queued; from another thread it is only queued.
    if (on_ui_thread()) {
        task();
        return;
    }
    post_to_ui_thread(std::move(task));
}

void Win32Shell::post_to_ui_thread(runtime::Task task) {
    auto queued = std::make_unique<runtime::Task>(std::move(task));
    if (PostMessageW(task_window_.get(), task_message_, 0,
                     reinterpret_cast<LPARAM>(queued.get())) != FALSE) {
        static_cast<void>(queued.release());  // the UI thread owns it now
    }
}

void Win32Shell::post_after(std::chrono::milliseconds wait, runtime::Task task) {
    // A fresh id for each call, from 1 up, since SetTimer with an id in use would replace that
    // timer.
    const UINT_PTR id = ++next_timer_;
    if (SetTimer(task_window_.get(), id, static_cast<UINT>(wait.count()), nullptr) != 0) {
        // Stored after the timer is set, yet in time: WM_TIMER is only delivered once the loop
        // runs again. timed_ has no lock, so call this on the UI thread.
        timed_.emplace_back(id, std::move(task));
    }
}

void Win32Shell::spawn(runtime::Task task) {
    auto pooled = std::make_unique<runtime::Task>(std::move(task));
    if (TrySubmitThreadpoolCallback(&run_pooled, pooled.get(), nullptr) != FALSE) {
        // The callback may have run and freed the task already; release() only forgets the pointer
        // and does not touch it.
        static_cast<void>(pooled.release());  // the pool's callback owns it now
        return;
    }
    // No pool to take it: the task still has to run, on a thread of its own. (A system thread,
    // not std::thread, which would bring the C++ thread library into the program for this.)
    const UniqueHandle thread(CreateThread(nullptr, 0, &run_alone, pooled.get(), 0, nullptr));
    // Closing the handle on return does not stop the thread.
    if (thread) {
        static_cast<void>(pooled.release());  // the thread owns it now
        return;
    }
    (*pooled)();  // no thread to be had either: run it here rather than drop it
}

Status Win32Shell::open_with_default_handler(std::string address) {
    const std::wstring wide = to_wide(address);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; a missing file, for instance, gives 2 and
    // ends the message with "(error 2)".
    if (result <= 32) {
        return Failure{"no handler opens \"" + address + "\" (error " + std::to_string(result) +
                       ")"};
    }
    return Done{};
}

void Win32Shell::exit_process(int status) {
    // ExitProcess does not unwind the stack, so ~Win32Shell does not run for a shell living there;
    // buffered output is written out first.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
}

void Win32Shell::on_window_destroyed(const std::string& label) {
    // The label belongs to the window being erased; its WM_DESTROY handler holds a reference until
    // this call returns, which keeps the string alive.
    windows_.erase(label);
    if (windows_.empty()) {
        // The last window is gone; nothing declines the exit, the tray included.
        PostQuitMessage(0);
    }
}

void Win32Shell::on_second_start() {
    // Nothing to bring back once the window is closing: the process is about to end.
    static_cast<void>(app::handle_second_start(*this));
}

void Win32Shell::on_page_text(const std::shared_ptr<Win32Window>& window, std::string_view text) {
    const auto body = bridge::strip_token(text, token_);
    if (!body) {
        return;  // not from a top-level document of ours: a frame, or a forged text
    }
    // Only an exact match goes to the window; a mouse text with anything added goes to the bridge
    // like other texts.
    if (*body == window::left_mouse_down_text || *body == window::mouse_move_text) {
        static_cast<void>(window->on_mouse_text(*body));
        return;
    }
    bridge_.handle_message(*this, window, *body);
}

LRESULT CALLBACK Win32Shell::task_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* shell = reinterpret_cast<Win32Shell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (shell != nullptr && message == shell->task_message_) {
        const std::unique_ptr<runtime::Task> task(reinterpret_cast<runtime::Task*>(lparam));
        (*task)();
        return 0;
    }
    if (shell != nullptr && message == WM_TIMER) {
        // SetTimer repeats until killed; this makes each delayed task run once.
        KillTimer(hwnd, wparam);
        const auto found =
            std::find_if(shell->timed_.begin(), shell->timed_.end(),
                         [wparam](const auto& each) { return each.first == wparam; });
        if (found != shell->timed_.end()) {
            // Moved out and erased before it runs: the task may call post_after, which can
            // reallocate timed_ and leave the iterator dangling.
            const runtime::Task task = std::move(found->second);
            shell->timed_.erase(found);
            task();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace qorvi::win32
