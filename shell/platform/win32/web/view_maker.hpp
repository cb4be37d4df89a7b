#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "common/outcome.hpp"
#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/page_state.hpp"
#include "platform/win32/web/web_runtime.hpp"

namespace qorvi::win32 {

class Win32Shell;

using EnvironmentMade = std::function<void(Outcome<ComPtr<wv2::ICoreWebView2Environment>>)>;

// Starts the runtime and makes the windows' web views; kept for the rest of the process, since a
// web view whose browser process ended is made again with it.
class ViewMaker final : public std::enable_shared_from_this<ViewMaker> {
public:
    ViewMaker(Win32Shell& shell, WebRuntime runtime, wv2::CreateEnvironmentEntry entry)
        : shell_(shell), runtime_(std::move(runtime)), entry_(entry) {}

    // The runtime's environment, with the program's options and profile; `done` learns how it
    // went.
    void make_environment(const EnvironmentMade& done);

    // Gives the window its web view and opens its page; `done` learns how it went. A window closed
    // meanwhile is no failure: it simply gets no view. While a previous run's processes hold the
    // profile folder, the view is asked for again after a while, a few times.
    void make_view(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                   const std::shared_ptr<PageState>& state, const std::function<void(Status)>& done,
                   std::size_t attempt = 0);

private:
    // Settings and the page script, before the first navigation.
    void prepare(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                 const ComPtr<wv2::ICoreWebView2Controller>& controller,
                 const std::shared_ptr<PageState>& state, const std::function<void(Status)>& done);

    // The community frame's media script, for every document to come; `then` once the runtime has
    // it, or has refused it.
    void add_frame_script(wv2::ICoreWebView2& view, const std::function<void()>& then);

    // The page store, the bridge and the rules on navigation, then the page itself.
    Status open(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                const ComPtr<wv2::ICoreWebView2Controller>& controller,
                const ComPtr<wv2::ICoreWebView2>& view, const std::shared_ptr<PageState>& state);

    Win32Shell& shell_;
    WebRuntime runtime_;
    wv2::CreateEnvironmentEntry entry_;
};

}  // namespace qorvi::win32
