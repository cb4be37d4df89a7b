#pragma once

#include <string>
#include <vector>

#include "app/window_settings.hpp"
#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

// What the runtime's environment starts with: the browser arguments the first window's settings
// name (the program's own when they name none) and the user's display language.
ComPtr<wv2::ICoreWebView2EnvironmentOptions> environment_options(
    const std::vector<app::WindowSettings>& windows);

// Where the web views keep their profile: the user's local application data, in a folder named
// by the identifier; empty when the system names no such place.
std::wstring profile_folder(const std::string& identifier);

// The runtime reads WEBVIEW2_DEFAULT_BACKGROUND_COLOR when it starts: with a transparent window
// the first frame is then clear rather than white. Set only while the views are made, and
// forgotten after, else every program the shell starts would inherit it.
void set_start_colour(const std::vector<app::WindowSettings>& windows);
void forget_start_colour();

}  // namespace qorvi::win32
