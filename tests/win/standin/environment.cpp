#include "environment.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "controller.hpp"
#include "offered.hpp"

namespace qorvi::standin {
namespace {

// QORVI_STANDIN_ON_CONTROLLER=close-parent: the program's window is told to close while its web
// view is being made, before the controller's completion arrives.
bool close_parent_during_creation() {
    return environment_text(L"QORVI_STANDIN_ON_CONTROLLER") == "close-parent";
}

// The controller failures still to come, and their code.
struct BusyFailures {
    int left = -1;  // not read yet
    HRESULT code = S_OK;
};

BusyFailures& busy() {
    static BusyFailures failures;
    return failures;
}

// The next controller's failure, if one is due. QORVI_STANDIN_CONTROLLER_BUSY=CODE:N (CODE
// hexadecimal) makes the first N fail, as the runtime's creation fails while an earlier run's
// processes still hold the profile folder.
HRESULT next_busy_failure() {
    auto& failures = busy();
    if (failures.left < 0) {
        const std::string text = environment_text(L"QORVI_STANDIN_CONTROLLER_BUSY");
        const auto colon = text.find(':');
        failures.left = 0;
        if (colon != std::string::npos) {
            fail_controllers(static_cast<HRESULT>(std::stoul(text.substr(0, colon), nullptr, 16)),
                             std::stoi(text.substr(colon + 1)));
        }
    }
    if (failures.left == 0) {
        return S_OK;
    }
    --failures.left;
    return failures.code;
}

// QORVI_STANDIN_CONTROLLER_DELAY=MILLISECONDS: each controller's completion comes that much later,
// as a real machine takes noticeably longer to make one than the stand-in.
unsigned controller_delay() {
    static const unsigned delay = [] {
        const std::string text = environment_text(L"QORVI_STANDIN_CONTROLLER_DELAY");
        return text.empty() ? 0U : static_cast<unsigned>(std::stoul(text));
    }();
    return delay;
}

// The completions held back, by their timer. Never destroyed: one still held when the program
// ends is dropped with the process, as the runtime's would be, never run from the library's exit.
std::map<UINT_PTR, std::function<void()>>& held_back() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    static auto& tasks = *new std::map<UINT_PTR, std::function<void()>>();
    return tasks;
}

void CALLBACK release_held(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
    KillTimer(nullptr, timer);
    auto& tasks = held_back();
    const auto found = tasks.find(timer);
    if (found == tasks.end()) {
        return;
    }
    auto task = std::move(found->second);
    tasks.erase(found);
    Dispatcher::post(std::move(task));
}

// Runs `task` after the controller delay, if there is one; says so in the log with whether the
// window is visible then, and again when the hold ends.
void complete_controller(HWND parent, std::function<void()> task) {
    const unsigned delay = controller_delay();
    if (delay == 0) {
        Dispatcher::post(std::move(task));
        return;
    }
    CallLog::instance().event("controller_held", {{"milliseconds", delay},
                                                  {"visible", IsWindowVisible(parent) != FALSE}});
    const UINT_PTR timer = SetTimer(nullptr, 0, delay, release_held);
    held_back()[timer] = [parent, task = std::move(task)] {
        CallLog::instance().event("controller_released",
                                  {{"visible", IsWindowVisible(parent) != FALSE},
                                   {"parent_exists", IsWindow(parent) != FALSE}});
        task();
    };
}

// HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), what the runtime answers for a parent gone.
constexpr auto parent_gone = static_cast<HRESULT>(0x80070578U);

}  // namespace

void fail_controllers(HRESULT code, int count) {
    busy() = {count, code};
}

Environment::Environment() : Object("Environment"), dispatcher_(std::make_unique<Dispatcher>()) {}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // Then the background colour the runtime would read for the new view, and whether the
    // window is shown yet.
    log("CreateCoreWebView2Controller",
        {reinterpret_cast<std::uintptr_t>(parent), IsWindow(parent) != FALSE, handler != nullptr,
         environment_text(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"), IsWindowVisible(parent) != FALSE});
    if (handler == nullptr) {
        return E_POINTER;
    }
    if (close_parent_during_creation()) {
        PostMessageW(parent, WM_CLOSE, 0, 0);
    }
    auto held =
        std::make_shared<Held<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>>(
            handler, "ControllerCompletedHandler");
    const Ref<Environment> self = Ref<Environment>::share(this);
    const HRESULT busy = next_busy_failure();
    complete_controller(parent, [held, self, parent, busy] {
        if (FAILED(busy)) {
            CallLog::instance().event("controller_failed",
                                      {{"reason", "busy"}, {"code", static_cast<unsigned>(busy)}});
            (*held)->Invoke(busy, nullptr);
            return;
        }
        if (IsWindow(parent) == FALSE) {
            CallLog::instance().event("controller_failed", {{"reason", "parent window is gone"}});
            (*held)->Invoke(parent_gone, nullptr);
            return;
        }
        const Ref<Controller> controller(make<Controller>(self.get(), parent));
        CallLog::instance().event("controller_created", {{"object", controller->name()}});
        (*held)->Invoke(S_OK, controller.get());
    });
    return S_OK;
}

bool Environment::provides(REFIID iid) const {
    return IsEqualIID(iid, wv2::iid_environment5) && offered("ICoreWebView2Environment5");
}

void Environment::fire_browser_exited() {
    const Ref<BrowserExitedArgs> args(make<BrowserExitedArgs>());
    browser_exited_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    CallLog::instance().event("browser_process_exited", {{"handlers", browser_exited_.size()}});
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* /*version*/) {
    return unused("get_BrowserVersionString");
}
HRESULT Environment::add_NewBrowserVersionAvailable(IUnknown* /*handler*/,
                                                    wv2::EventRegistrationToken* /*token*/) {
    return unused("add_NewBrowserVersionAvailable");
}
HRESULT Environment::remove_NewBrowserVersionAvailable(wv2::EventRegistrationToken /*token*/) {
    return unused("remove_NewBrowserVersionAvailable");
}
HRESULT Environment::CreateWebResourceRequest(LPCWSTR /*uri*/, LPCWSTR /*method*/,
                                              IStream* /*content*/, LPCWSTR /*headers*/,
                                              IUnknown** /*request*/) {
    return unused("CreateWebResourceRequest");
}
HRESULT Environment::CreateCoreWebView2CompositionController(HWND /*parent*/,
                                                             IUnknown* /*handler*/) {
    return unused("CreateCoreWebView2CompositionController");
}
HRESULT Environment::CreateCoreWebView2PointerInfo(IUnknown** /*info*/) {
    return unused("CreateCoreWebView2PointerInfo");
}
HRESULT Environment::GetAutomationProviderForWindow(HWND /*window*/, IUnknown** /*provider*/) {
    return unused("GetAutomationProviderForWindow");
}
HRESULT Environment::add_BrowserProcessExited(
    wv2::ICoreWebView2BrowserProcessExitedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    log("add_BrowserProcessExited", {handler != nullptr});
    return browser_exited_.add(handler, token, next_token_);
}
HRESULT Environment::remove_BrowserProcessExited(wv2::EventRegistrationToken token) {
    log("remove_BrowserProcessExited", {token.value});
    return browser_exited_.remove(token);
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               wv2::ICoreWebView2WebResourceResponse** response) {
    log("CreateWebResourceResponse", {content != nullptr, status, utf8(reason), utf8(headers)});
    if (response == nullptr) {
        return E_POINTER;
    }
    *response = make<Response>(content, status, reason != nullptr ? reason : L"",
                               headers != nullptr ? headers : L"");
    return S_OK;
}

}  // namespace qorvi::standin
