#include "platform/win32/web/view_settings.hpp"

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

void apply_appearance(wv2::ICoreWebView2Controller& controller, wv2::ICoreWebView2& view,
                      const app::WindowSettings& settings) {
    const auto shared_controller = ComPtr<wv2::ICoreWebView2Controller>::share(&controller);
    if (settings.transparent) {
        if (const auto second =
                shared_controller.query<wv2::ICoreWebView2Controller2>(wv2::iid_controller2)) {
            second->put_DefaultBackgroundColor(wv2::Color{0, 0, 0, 0});
        }
    }
    // Whatever is dragged over the window goes nowhere: no file opens, the page never navigates.
    if (const auto fourth =
            shared_controller.query<wv2::ICoreWebView2Controller4>(wv2::iid_controller4)) {
        fourth->put_AllowExternalDrop(FALSE);
    }
    const auto thirteenth =
        ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_13>(wv2::iid_webview13);
    if (!thirteenth) {
        return;
    }
    // The runtime's own download list opens at the top right by default, over the page's close
    // button.
    thirteenth->put_DefaultDownloadDialogCornerAlignment(wv2::download_dialog_bottom_right);
    ComPtr<wv2::ICoreWebView2Profile> profile;
    if (settings.theme == app::Theme::Dark && SUCCEEDED(thirteenth->get_Profile(profile.put())) &&
        profile) {
        profile->put_PreferredColorScheme(wv2::preferred_color_scheme_dark);
    }
}

Status apply_settings(wv2::ICoreWebView2& view, const app::WindowSettings& window) {
    ComPtr<wv2::ICoreWebView2Settings> settings;
    if (FAILED(view.get_Settings(settings.put())) || !settings) {
        return Failure{"the web view has no settings"};
    }
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    // The inspector would show the page's internals, the run's token among them, to anyone.
    settings->put_AreDevToolsEnabled(FALSE);
    if (window.user_agent) {
        const auto second = settings.query<wv2::ICoreWebView2Settings2>(wv2::iid_settings2);
        if (!second || FAILED(second->put_UserAgent(to_wide(*window.user_agent).c_str()))) {
            return Failure{"the web view cannot take the window's user agent"};
        }
    }
    return Done{};
}

}  // namespace qorvi::win32
