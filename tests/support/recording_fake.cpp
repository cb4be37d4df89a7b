#include "recording_fake.hpp"

#include <algorithm>

namespace qorvi::runtime::testing {

bool RecordingWindow::fails(const std::string& call) {
    return std::find(failing.begin(), failing.end(), call) != failing.end();
}

Status RecordingWindow::record(const std::string& call) {
    calls.push_back(call);
    if (fails(call) || closed) {
        return Failure{call + " failed on window " + label_};
    }
    return Done{};
}

Outcome<bool> RecordingWindow::is_visible() {
    if (auto s = record("is_visible"); !s) {
        return s.failure();
    }
    return visible;
}

Status RecordingWindow::show() {
    auto s = record("show");
    if (s) {
        visible = true;
    }
    return s;
}

Status RecordingWindow::hide() {
    auto s = record("hide");
    if (s) {
        visible = false;
    }
    return s;
}

Outcome<bool> RecordingWindow::is_maximized() {
    if (auto s = record("is_maximized"); !s) {
        return s.failure();
    }
    return maximized;
}

Outcome<bool> RecordingWindow::is_resizable() {
    if (auto s = record("is_resizable"); !s) {
        return s.failure();
    }
    return resizable;
}

Status RecordingWindow::maximize() {
    auto s = record("maximize");
    if (s) {
        maximized = true;
    }
    return s;
}

Status RecordingWindow::unmaximize() {
    auto s = record("unmaximize");
    if (s) {
        maximized = false;
    }
    return s;
}

Status RecordingWindow::close() {
    auto s = record("close");
    if (s) {
        closed = true;
    }
    return s;
}

Status RecordingWindow::start_dragging() {
    return record("start_dragging");
}

Outcome<std::string> RecordingWindow::current_address() {
    if (auto s = record("current_address"); !s) {
        return s.failure();
    }
    return address_;
}

Status RecordingWindow::evaluate_script(std::string script) {
    auto s = record("evaluate_script");
    if (s) {
        scripts.push_back(std::move(script));
    }
    return s;
}

std::shared_ptr<RecordingWindow> RecordingApp::add_window(const std::string& label,
                                                          const std::string& address) {
    auto window = std::make_shared<RecordingWindow>(label, address);
    windows[label] = window;
    return window;
}

std::shared_ptr<WindowHandle> RecordingApp::find_window(std::string_view label) {
    const auto it = windows.find(label);
    if (it == windows.end() || it->second->closed) {
        return nullptr;
    }
    return it->second;
}

void RecordingApp::run_on_ui_thread(Task task) {
    ++ui_calls;
    task();
}

void RecordingApp::spawn(Task task) {
    pool.push_back(std::move(task));
}

Status RecordingApp::open_with_default_handler(std::string address) {
    if (open_failure) {
        return Failure{*open_failure};
    }
    opened.push_back(std::move(address));
    return Done{};
}

void RecordingApp::exit_process(int status) {
    throw ProcessExit{status};
}

void RecordingApp::drain_pool() {
    while (!pool.empty()) {
        Task task = std::move(pool.front());
        pool.pop_front();
        task();
    }
}

}  // namespace qorvi::runtime::testing
