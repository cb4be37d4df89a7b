#include "import_hooks.hpp"

#include <winsock2.h>
// After winsock2.h, which the network notifications' types build on.
#include <ws2ipdef.h>
// After the socket definitions.
#include <dwmapi.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "call_log.hpp"
#include "handlers.hpp"
#include "import_table.hpp"

namespace qorvi::standin {
namespace {

using ExtendFrame = HRESULT(WINAPI*)(HWND, const MARGINS*);
using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using ShellExecute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// The program's own targets of the redirected imports, set once at load.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
ExtendFrame real_extend_frame = nullptr;
SetAttribute real_set_attribute = nullptr;
ShellExecute real_shell_execute = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

HRESULT WINAPI extend_frame(HWND window, const MARGINS* margins) {
    nlohmann::json given = nullptr;
    if (margins != nullptr) {
        given = {margins->cxLeftWidth, margins->cxRightWidth, margins->cyTopHeight,
                 margins->cyBottomHeight};
    }
    CallLog::instance().call("Program", "DwmExtendFrameIntoClientArea",
                             {reinterpret_cast<std::uintptr_t>(window), given});
    return real_extend_frame != nullptr ? real_extend_frame(window, margins) : S_OK;
}

HRESULT WINAPI set_attribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    nlohmann::json given = nullptr;
    if (value != nullptr && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, value, sizeof(number));
        given = number;
    }
    CallLog::instance().call("Program", "DwmSetWindowAttribute",
                             {reinterpret_cast<std::uintptr_t>(window), attribute, given});
    return real_set_attribute != nullptr ? real_set_attribute(window, attribute, value, size)
                                         : S_OK;
}

// With the depth of the runtime's handlers it was called at: a hand-off to the desktop may wait
// for a program to start, or ask the user which one, and must not hold up the runtime's events.
HINSTANCE WINAPI shell_execute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR folder, INT show) {
    CallLog::instance().call(
        "Program", "ShellExecuteW",
        {file != nullptr ? nlohmann::json(utf8(file)) : nlohmann::json(nullptr), handler_depth(),
         environment_text(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR")});
    return real_shell_execute != nullptr
               ? real_shell_execute(owner, verb, file, parameters, folder, show)
               : nullptr;
}

// The program's requests for word of network changes, answered by the stand-in instead of the
// system: the test says when the network changes.
struct NetworkWatch {
    PIPINTERFACE_CHANGE_CALLBACK callback;
    void* context;
    HANDLE handle;
};

std::vector<NetworkWatch>& network_watches() {
    static std::vector<NetworkWatch> watches;
    return watches;
}

// Distinct handles that are no object: the program only hands them back.
HANDLE next_network_handle() {
    static std::uintptr_t last = 0x4E000;
    last += 4;
    return reinterpret_cast<HANDLE>(last);
}

DWORD WINAPI notify_interface_change(ADDRESS_FAMILY family, PIPINTERFACE_CHANGE_CALLBACK callback,
                                     PVOID context, BOOLEAN initial, HANDLE* handle) {
    CallLog::instance().call("Program", "NotifyIpInterfaceChange",
                             {family, callback != nullptr, initial != FALSE, handler_depth()});
    if (callback == nullptr || handle == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *handle = next_network_handle();
    network_watches().push_back({callback, context, *handle});
    if (initial != FALSE) {
        callback(context, nullptr, MibInitialNotification);
    }
    return NO_ERROR;
}

DWORD WINAPI cancel_change_notify(HANDLE handle) {
    auto& watches = network_watches();
    const auto before = watches.size();
    std::erase_if(watches, [handle](const NetworkWatch& each) { return each.handle == handle; });
    CallLog::instance().call("Program", "CancelMibChangeNotify2",
                             {watches.size() != before, handler_depth()});
    return watches.size() != before ? NO_ERROR : ERROR_INVALID_HANDLE;
}

struct Notification {
    NetworkWatch watch;
    MIB_NOTIFICATION_TYPE kind;
};

DWORD WINAPI notify_on_thread(void* given) {
    const auto* notification = static_cast<const Notification*>(given);
    MIB_IPINTERFACE_ROW row{};
    row.Family = AF_INET;
    notification->watch.callback(notification->watch.context,
                                 notification->kind == MibInitialNotification ? nullptr : &row,
                                 notification->kind);
    return 0;
}

}  // namespace

void record_program_imports() {
    real_extend_frame = reinterpret_cast<ExtendFrame>(test_support::redirect_import(
        "dwmapi.dll", "DwmExtendFrameIntoClientArea", reinterpret_cast<void*>(extend_frame)));
    real_set_attribute = reinterpret_cast<SetAttribute>(test_support::redirect_import(
        "dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(set_attribute)));
    real_shell_execute = reinterpret_cast<ShellExecute>(test_support::redirect_import(
        "shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(shell_execute)));
    const bool network =
        test_support::redirect_import("iphlpapi.dll", "NotifyIpInterfaceChange",
                                      reinterpret_cast<void*>(notify_interface_change)) !=
            nullptr &&
        test_support::redirect_import("iphlpapi.dll", "CancelMibChangeNotify2",
                                      reinterpret_cast<void*>(cancel_change_notify)) != nullptr;
    CallLog::instance().event("recording_imports",
                              {{"DwmExtendFrameIntoClientArea", real_extend_frame != nullptr},
                               {"DwmSetWindowAttribute", real_set_attribute != nullptr},
                               {"ShellExecuteW", real_shell_execute != nullptr},
                               {"NotifyIpInterfaceChange", network}});
}

nlohmann::json network_changed(int kind) {
    nlohmann::json called = nlohmann::json::array();
    // A copy: a callback may not change the list, but the program may cancel meanwhile.
    const std::vector<NetworkWatch> watches = network_watches();
    for (const NetworkWatch& watch : watches) {
        Notification notification{watch, static_cast<MIB_NOTIFICATION_TYPE>(kind)};
        DWORD thread_id = 0;
        const HANDLE thread =
            CreateThread(nullptr, 0, &notify_on_thread, &notification, 0, &thread_id);
        if (thread == nullptr) {
            called.push_back({{"error", GetLastError()}});
            continue;
        }
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        called.push_back({{"thread", thread_id}, {"ui_thread", GetCurrentThreadId()}});
    }
    return {{"kind", kind}, {"called", called}};
}

}  // namespace qorvi::standin
