/*
 * Fakes the browser control's settings and profile as COM objects that remember what they are
 * given. The methods that read or write a value log their name first, so a call with a bad pointer
 * still leaves its line. The members feed nothing but their own getters: turning a flag off
 * changes what is read back later, not how the fake view behaves.
 */
#pragma once

#include <string>

#include "event_args.hpp"

namespace qorvi::standin {

// The web view's settings with the runtime's defaults; every change is logged with its value.
class Settings final : public Object<wv2::ICoreWebView2Settings2> {
public:
    Settings() : Object("Settings") {}

    // Nine getter and setter pairs alike but for their names, which only a macro can make.
    // NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define QORVI_STANDIN_FLAG(Name, member)                         \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
        log("get_" #Name);                                       \
        if (value == nullptr) {                                  \
            return E_POINTER;                                    \
        }                                                        \
        *value = (member) ? TRUE : FALSE;                        \
        return S_OK;                                             \
    }                                                            \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
        log("put_" #Name, {value != FALSE});                     \
        (member) = value != FALSE;                               \
        return S_OK;                                             \
    }
    // Each use writes one getter and one setter. A write turns any non-zero BOOL into true, so
    // putting 5 logs true and reads back as TRUE, which is 1.
    QORVI_STANDIN_FLAG(IsScriptEnabled, script_)
    QORVI_STANDIN_FLAG(IsWebMessageEnabled, web_message_)
    QORVI_STANDIN_FLAG(AreDefaultScriptDialogsEnabled, dialogs_)
    QORVI_STANDIN_FLAG(IsStatusBarEnabled, status_bar_)
    QORVI_STANDIN_FLAG(AreDevToolsEnabled, dev_tools_)
    QORVI_STANDIN_FLAG(AreDefaultContextMenusEnabled, context_menus_)
    QORVI_STANDIN_FLAG(AreHostObjectsAllowed, host_objects_)
    QORVI_STANDIN_FLAG(IsZoomControlEnabled, zoom_control_)
    QORVI_STANDIN_FLAG(IsBuiltInErrorPageEnabled, error_page_)
#undef QORVI_STANDIN_FLAG

    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* agent) override {
        log("get_UserAgent");
        return give_text(user_agent_, agent);
    }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR agent) override {
        log("put_UserAgent", {utf8(agent)});
        if (agent == nullptr) {
            return E_INVALIDARG;
        }
        // The text is copied, so the caller may free its buffer after the call. An empty string is
        // accepted; null has been refused above, with the old agent kept.
        user_agent_ = agent;
        return S_OK;
    }

private:
    [[nodiscard]] bool provides(REFIID iid) const override;

    // A flag the program never puts stays true, so a forgotten put shows both in the getter and as
    // a missing line in the log.
    bool script_ = true;
    bool web_message_ = true;
    bool dialogs_ = true;
    bool status_bar_ = true;
    bool dev_tools_ = true;  // the runtime's default, which a shipped program must turn off
    bool context_menus_ = true;
    bool host_objects_ = true;
    bool zoom_control_ = true;
    bool error_page_ = true;
    std::wstring user_agent_ =
        L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        L"Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0";
};

// The view makes one of these when it is built and hands out that same object each time, so a
// colour scheme put through one pointer is read back through another.
class Profile final : public Object<wv2::ICoreWebView2Profile> {
public:
    Profile() : Object("Profile") {}
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* name) override {
        log("get_ProfileName");
        return give_text(L"Default", name);
    }
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
        log("get_IsInPrivateModeEnabled");
        if (value == nullptr) {
            return E_POINTER;
        }
        *value = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR* /*path*/) override {
        return unused("get_ProfilePath");
    }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR* /*path*/) override {
        return unused("get_DefaultDownloadFolderPath");
    }
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR /*path*/) override {
        return unused("put_DefaultDownloadFolderPath");
    }
    HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(int* scheme) override {
        log("get_PreferredColorScheme");
        if (scheme == nullptr) {
            return E_POINTER;
        }
        *scheme = scheme_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(int scheme) override {
        log("put_PreferredColorScheme", {scheme});
        // Kept as given, with no range check: after putting 2 the getter gives 2, and before any
        // put it gives 0.
        scheme_ = scheme;
        return S_OK;
    }

private:
    int scheme_ = 0;
};

}  // namespace qorvi::standin
