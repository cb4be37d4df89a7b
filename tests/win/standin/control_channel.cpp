#include "control_channel.hpp"

#include <windows.h>

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "call_log.hpp"
#include "dispatcher.hpp"
#include "environment.hpp"
#include "import_hooks.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "references.hpp"
#include "web_view.hpp"

namespace qorvi::standin {
namespace {

std::wstring control_path() {
    std::array<wchar_t, MAX_PATH * 2> path{};
    const DWORD length =
        GetEnvironmentVariableW(L"QORVI_STANDIN_CONTROL", path.data(), path.size());
    return length > 0 && length < path.size() ? std::wstring(path.data()) : std::wstring();
}

// Takes the file if it is there: its text, and the file gone.
std::optional<std::string> take(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> chunk{};
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), chunk.size(), &got, nullptr) != FALSE && got > 0) {
        text.append(chunk.data(), got);
    }
    CloseHandle(file);
    return text;
}

// The test's other top-level window, while it is open; used on the UI thread only.
HWND& other_window() {
    static HWND window = nullptr;
    return window;
}

// The test's other window: by default a gray one of the stand-in's own class and title; given a
// class and a title, one that looks like the program's window to anyone who goes by those.
HWND open_other(const std::wstring& class_name, const std::wstring& title) {
    if (other_window() != nullptr) {
        return other_window();
    }
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = module_instance();
    type.lpszClassName = class_name.c_str();
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    if (RegisterClassW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    other_window() =
        CreateWindowExW(0, class_name.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                        20, 300, 200, nullptr, nullptr, module_instance(), nullptr);
    return other_window();
}

nlohmann::json rect_json(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// What the window looks like from inside: its class's background, its styles, its state, what it
// answers WM_GETMINMAXINFO with, and its monitor's full and work areas.
nlohmann::json inspect(HWND window) {
    RECT frame{};
    RECT client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return {{"background_brush", GetClassLongPtrW(window, GCLP_HBRBACKGROUND)},
            {"style", GetWindowLongPtrW(window, GWL_STYLE)},
            {"ex_style", GetWindowLongPtrW(window, GWL_EXSTYLE)},
            {"visible", IsWindowVisible(window) != FALSE},
            {"maximized", IsZoomed(window) != FALSE},
            {"minimized", IsIconic(window) != FALSE},
            {"foreground", GetForegroundWindow() == window},
            {"frame", rect_json(frame)},
            {"client", rect_json(client)},
            {"dpi", GetDpiForWindow(window)},
            {"max_position", {limits.ptMaxPosition.x, limits.ptMaxPosition.y}},
            {"max_size", {limits.ptMaxSize.x, limits.ptMaxSize.y}},
            {"min_track_size", {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}},
            {"monitor", rect_json(monitor.rcMonitor)},
            {"work_area", rect_json(monitor.rcWork)}};
}

// A command's "headers": an object of names and texts, as the engine would send them.
std::map<std::string, std::string> headers_of(const nlohmann::json& command) {
    return command.value("headers", std::map<std::string, std::string>{});
}

// A command's "outcome" of a frame navigation: "success", "failure" with a WebErrorStatus in
// "status" (default 12, CANNOT_CONNECT: nothing listens), "http" with the site's HTTP error
// status in "status" (the runtime reports such a page as no success, with the status code), or
// "stopped" (the load cancelled with nothing after it).
NavigationEnding ending_of(const nlohmann::json& command) {
    const std::string outcome = command.value("outcome", "success");
    if (outcome == "failure") {
        return {false, command.value("status", 12), 0};
    }
    if (outcome == "http") {
        return {false, 0, command.value("status", 503)};
    }
    if (outcome == "stopped") {
        return cancelled_navigation;
    }
    return {};
}

// The frame a command names; the page's community frame unless it says.
std::string frame_of(const nlohmann::json& command) {
    return command.value("frame", "community");
}

// A message's text ("text") or other JSON value ("json"), as the runtime hands both over.
std::pair<std::wstring, std::optional<std::wstring>> message_of(const nlohmann::json& command) {
    if (command.contains("text")) {
        const std::string text = command.at("text").get<std::string>();
        return {win32::to_wide(nlohmann::json(text).dump()), win32::to_wide(text)};
    }
    return {win32::to_wide(command.at("json").get<std::string>()), std::nullopt};
}

nlohmann::json run(const nlohmann::json& command) {
    if (!command.is_object()) {
        return {{"error", "a command is a JSON object"}};
    }
    const std::string what = command.value("do", "");
    if (what == "mark") {
        return nlohmann::json::object();
    }
    if (what == "report") {
        return {{"held", held_objects()}, {"live", live_objects()}};
    }
    if (what == "open_other") {
        return {{"opened", open_other(win32::to_wide(command.value("class", "QorviStandInOther")),
                                      win32::to_wide(command.value(
                                          "title", "stand-in other window"))) != nullptr}};
    }
    if (what == "close_other") {
        if (other_window() != nullptr) {
            DestroyWindow(std::exchange(other_window(), nullptr));
        }
        return nlohmann::json::object();
    }
    if (what == "fail_controllers") {
        fail_controllers(
            static_cast<HRESULT>(std::stoul(command.at("code").get<std::string>(), nullptr, 16)),
            command.value("count", 0));
        return nlohmann::json::object();
    }
    // Also while the view is closed, or being made again.
    if (what == "send_parent") {
        RECT rect{};
        LPARAM lparam = command.value("lparam", 0);
        if (command.contains("rect")) {
            const auto& r = command.at("rect");
            rect = {r.at(0).get<LONG>(), r.at(1).get<LONG>(), r.at(2).get<LONG>(),
                    r.at(3).get<LONG>()};
            lparam = reinterpret_cast<LPARAM>(&rect);
        }
        const LRESULT answer =
            SendMessageW(WebView::last_parent_window(), command.at("message").get<UINT>(),
                         command.value("wparam", WPARAM{0}), lparam);
        return {{"answer", static_cast<long long>(answer)}};
    }
    if (what == "taskbar_button_created") {
        // What the taskbar sends a window once it has made its button.
        const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
        return {{"answer", static_cast<long long>(
                               SendMessageW(WebView::last_parent_window(), message, 0, 0))}};
    }
    WebView* view = WebView::current();
    if (view == nullptr) {
        return {{"error", "no open web view"}};
    }
    if (what == "request") {
        return view->fire_request({win32::to_wide(command.at("uri").get<std::string>()),
                                   command.value("kind", 1), command.value("context", 0),
                                   headers_of(command)});
    }
    if (what == "message") {
        const auto [json, text] = message_of(command);
        return view->fire_message(win32::to_wide(command.at("source").get<std::string>()), json,
                                  text);
    }
    if (what == "navigate") {
        return view->fire_navigation(win32::to_wide(command.at("uri").get<std::string>()),
                                     command.value("user", false), command.value("frame", false),
                                     headers_of(command), command.value("document", true));
    }
    if (what == "load_page") {
        return view->load_page(win32::to_wide(command.value("uri", "")),
                               command.value("referer", "full"), command.value("order", "after"));
    }
    if (what == "frame_create") {
        return view->create_frame(command.at("frame").get<std::string>(),
                                  command.value("parent", ""));
    }
    if (what == "frame_load") {
        const std::string frame = frame_of(command);
        nlohmann::json out =
            view->start_frame(frame, win32::to_wide(command.at("uri").get<std::string>()));
        if (!out.value("cancelled", true) && command.value("complete", true)) {
            out["completed"] =
                view->complete_frame(frame, ending_of(command), command.value("error_page", true));
        }
        return out;
    }
    if (what == "frame_redirect") {
        return view->redirect_frame(frame_of(command),
                                    win32::to_wide(command.at("uri").get<std::string>()));
    }
    if (what == "frame_answer") {
        return view->answer_frame(frame_of(command), command.value("error_page", false));
    }
    if (what == "frame_complete") {
        return view->complete_frame(frame_of(command), ending_of(command),
                                    command.value("error_page", true));
    }
    if (what == "frame_message") {
        const auto [json, text] = message_of(command);
        std::optional<std::wstring> source;
        if (command.contains("source")) {
            source = win32::to_wide(command.at("source").get<std::string>());
        }
        return view->post_from_frame(frame_of(command), source, json, text);
    }
    if (what == "frame_remove") {
        return view->remove_frame(frame_of(command));
    }
    if (what == "network_change") {
        return network_changed(command.value("kind", 1));
    }
    if (what == "process_failed") {
        return view->fire_process_failed(command.value("kind", 0));
    }
    if (what == "key") {
        return view->fire_key(command.value("kind", 0), command.value("key", 0U));
    }
    if (what == "full_screen") {
        return view->fire_full_screen(command.value("full", true));
    }
    if (what == "new_window") {
        return view->fire_new_window(win32::to_wide(command.at("uri").get<std::string>()));
    }
    if (what == "close_parent") {
        return {{"posted", PostMessageW(view->parent(), WM_CLOSE, 0, 0) != FALSE}};
    }
    if (what == "inspect_parent") {
        return inspect(view->parent());
    }
    if (what == "show_parent") {
        ShowWindow(view->parent(), SW_SHOW);
        return {{"visible", IsWindowVisible(view->parent()) != FALSE}};
    }
    return {{"error", "unknown command"}};
}

}  // namespace

void poll_commands() {
    static const std::wstring path = control_path();
    if (path.empty()) {
        return;
    }
    const auto text = take(path);
    if (!text) {
        return;
    }
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        nlohmann::json command;
        nlohmann::json result;
        try {
            command = nlohmann::json::parse(line);
            result = run(command);
        } catch (const nlohmann::json::exception& error) {
            result = {{"error", error.what()}};
        }
        const bool object = command.is_object();
        CallLog::instance().event(
            "done", {{"id", object ? command.value("id", nlohmann::json()) : nlohmann::json()},
                     {"do", object ? command.value("do", "") : ""},
                     {"result", result}});
    }
}

}  // namespace qorvi::standin
