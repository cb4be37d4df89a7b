#pragma once

#include <windows.h>

#include <functional>

namespace qorvi::standin {

// The stand-in's hidden message window on the UI thread: completions and events are posted
// through it, as the real runtime calls back later and never from inside the call that asked,
// and its timer polls the test's command file. Lives as long as the environment that made it.
class Dispatcher {
public:
    Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    Dispatcher(Dispatcher&&) = delete;
    Dispatcher& operator=(Dispatcher&&) = delete;
    ~Dispatcher();

    // Runs `task` on the UI thread once the program's loop dispatches again.
    static void post(std::function<void()> task);

private:
    static HWND make_window();
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    HWND window_;
};

HINSTANCE module_instance();
void set_module_instance(HINSTANCE instance_of_library);

}  // namespace qorvi::standin
