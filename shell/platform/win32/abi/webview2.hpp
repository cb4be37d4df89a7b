#pragma once

// The few WebView2 interfaces this layer calls or implements, declared from Microsoft's
// published interface definitions because no SDK is available to the build. Every interface
// lists its methods in the published order up to the last one used: the order is the vtable.
// Slots that are never called keep untyped parameters.

#include <windows.h>
// After windows.h, which it builds on.
#include <oaidl.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

namespace qorvi::win32::wv2 {

struct EventRegistrationToken {
    std::int64_t value;
};

// COREWEBVIEW2_COLOR, in its published field order.
struct Color {
    BYTE a;
    BYTE r;
    BYTE g;
    BYTE b;
};
// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, the first value of its enumeration.
inline constexpr int web_resource_context_all = 0;
// COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK, after AUTO (0) and LIGHT (1).
inline constexpr int preferred_color_scheme_dark = 2;
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, the first value of its enumeration.
inline constexpr int move_focus_programmatic = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND: BROWSER_PROCESS_EXITED, RENDER_PROCESS_EXITED,
// RENDER_PROCESS_UNRESPONSIVE, FRAME_RENDER_PROCESS_EXITED, UTILITY_PROCESS_EXITED,
// SANDBOX_HELPER_PROCESS_EXITED, GPU_PROCESS_EXITED, in this order.
inline constexpr int process_failed_browser_exited = 0;
inline constexpr int process_failed_render_exited = 1;
inline constexpr int process_failed_render_unresponsive = 2;
// COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT: TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT,
// BOTTOM_RIGHT.
inline constexpr int download_dialog_bottom_right = 3;
// COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL: documents, shared and service workers.
inline constexpr int web_resource_request_source_all = static_cast<int>(0xFFFFFFFFU);

// {2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}
inline constexpr IID iid_environment_options = {
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr IID iid_environment_completed = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr IID iid_controller_completed = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// {B99369F3-9B11-47B5-BC6F-8E7895FCEA17}
inline constexpr IID iid_script_added = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
// {AB00B74C-15F1-4646-80E8-E76341D25D71}
inline constexpr IID iid_web_resource_requested_handler = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
// {57213F19-00E6-49FA-8E07-898EA01ECBD2}
inline constexpr IID iid_web_message_received_handler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
// {C979903E-D4CA-4228-92EB-47EE3FA96EAB}
inline constexpr IID iid_controller2 = {
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
// {97D418D5-A426-4E49-A151-E1A10F327D9E}
inline constexpr IID iid_controller4 = {
    0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
// {9ADBE429-F36D-432B-9DDC-F8881FBD76E3}
inline constexpr IID iid_navigation_starting_handler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
// {79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}
inline constexpr IID iid_process_failed_handler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}
inline constexpr IID iid_new_window_requested_handler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// {EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}
inline constexpr IID iid_settings2 = {
    0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
// {DB75DFC7-A857-4632-A398-6969DDE26C0A}
inline constexpr IID iid_webview22 = {
    0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
// {F75F09A8-667E-4983-88D6-C8773F315E84}
inline constexpr IID iid_webview13 = {
    0xf75f09a8, 0x667e, 0x4983, {0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84}};

class ICoreWebView2;
class ICoreWebView2Controller;
class ICoreWebView2Environment;

// Implemented by the program: the runtime reads the start options through it.
class ICoreWebView2EnvironmentOptions : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Implemented by the program.
class ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* created) = 0;
};

// Implemented by the program.
class ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* created) = 0;
};

// Implemented by the program.
class ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

// Only handed from the environment to the event arguments; none of its own methods is called.
class ICoreWebView2WebResourceResponse : public IUnknown {};

// Reached only through a request; only its first method is called.
class ICoreWebView2HttpRequestHeaders : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
};

class ICoreWebView2WebResourceRequest : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT: what a request loads.
inline constexpr int resource_context_document = 1;

// {C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}
inline constexpr IID iid_deferral = {
    0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};

// An event whose answer comes later: the runtime waits for Complete.
class ICoreWebView2Deferral : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

class ICoreWebView2WebResourceRequestedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(int* context) = 0;
};

// Implemented by the program.
class ICoreWebView2WebResourceRequestedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

class ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

// Implemented by the program.
class ICoreWebView2WebMessageReceivedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

class ICoreWebView2NavigationStartingEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) = 0;
};

// Implemented by the program, for the main document's and the frames' navigations alike.
class ICoreWebView2NavigationStartingEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// {E45D98B1-AFEF-45BE-8BAF-6C7728867F73}
inline constexpr IID iid_full_screen_changed_handler = {
    0xe45d98b1, 0xafef, 0x45be, {0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73}};

// Implemented by the program: an element of the page entered or left full screen. The event has
// no arguments; `args` is null.
class ICoreWebView2ContainsFullScreenElementChangedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// {D33A35BF-1C49-4F98-93AB-006E0533FE1C}
inline constexpr IID iid_navigation_completed_handler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};

// COREWEBVIEW2_WEB_ERROR_STATUS: UNKNOWN, the first value; OPERATION_CANCELED, a navigation
// replaced by another.
inline constexpr int web_error_unknown = 0;
inline constexpr int web_error_operation_canceled = 14;

// For the main document only that the navigation ended counts; for the community frame, how.
class ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

// {FDF8B738-EE1E-4DB2-A329-8D7D7B74D792}
inline constexpr IID iid_navigation_completed_args2 = {
    0xfdf8b738, 0xee1e, 0x4db2, {0xa3, 0x29, 0x8d, 0x7d, 0x7b, 0x74, 0xd7, 0x92}};

class ICoreWebView2NavigationCompletedEventArgs2
    : public ICoreWebView2NavigationCompletedEventArgs {
public:
    // 0 when no answer came: the navigation failed before the site said anything.
    virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) = 0;
};

// Implemented by the program: the page has come (or its error page has).
class ICoreWebView2NavigationCompletedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

class ICoreWebView2ProcessFailedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

// Implemented by the program.
class ICoreWebView2ProcessFailedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

class ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Implemented by the program.
class ICoreWebView2NewWindowRequestedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

class ICoreWebView2Environment : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*,
                                                                     EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) = 0;
};

// Only handed to the handler: that the browser's processes are gone is all the program reads.
class ICoreWebView2BrowserProcessExitedEventArgs : public IUnknown {};

// {FA504257-A216-4911-A860-FE8825712861}
inline constexpr IID iid_browser_exited_handler = {
    0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};

// Implemented by the program: every process of the environment's browser has ended.
class ICoreWebView2BrowserProcessExitedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender,
                                             ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;
};

// {319E423D-E0D7-4B8D-9254-AE9475DE9B17}
inline constexpr IID iid_environment5 = {
    0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};

class ICoreWebView2Environment5 : public ICoreWebView2Environment {
public:
    // ICoreWebView2Environment2
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                                                               IUnknown**) = 0;
    // ICoreWebView2Environment3
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND, IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown**) = 0;
    // ICoreWebView2Environment4
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown**) = 0;
    // ICoreWebView2Environment5
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(
        ICoreWebView2BrowserProcessExitedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};

class ICoreWebView2Settings : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) = 0;
};

class ICoreWebView2Settings2 : public ICoreWebView2Settings {
public:
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR agent) = 0;
};

class ICoreWebView2Profile : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(int scheme) = 0;
};

// COREWEBVIEW2_KEY_EVENT_KIND: KEY_DOWN, KEY_UP, SYSTEM_KEY_DOWN (with Alt), SYSTEM_KEY_UP.
inline constexpr int key_event_system_key_down = 2;

class ICoreWebView2AcceleratorKeyPressedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(int* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// {B29C7E28-FA79-41A8-8E44-65811C76DCB2}
inline constexpr IID iid_accelerator_key_handler = {
    0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};

// Implemented by the program: a key the web view would take as an accelerator.
class ICoreWebView2AcceleratorKeyPressedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

class ICoreWebView2Controller : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*,
                                                             EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;
};

class ICoreWebView2Controller2 : public ICoreWebView2Controller {
public:
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color colour) = 0;
};

class ICoreWebView2Controller3 : public ICoreWebView2Controller2 {
public:
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown*,
                                                                    EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(int) = 0;
};

class ICoreWebView2Controller4 : public ICoreWebView2Controller3 {
public:
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) = 0;
};

class ICoreWebView2 : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*,
                                                              EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*,
                                                              EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) = 0;
    // A null handler: the answer script's result is not needed.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*,
                                                               EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_ContainsFullScreenElementChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR, int) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown*,
                                                               EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) = 0;
};

// The community frame's own events: the frame objects of the main document's direct child frames,
// which the view announces through ICoreWebView2_4::add_FrameCreated.
class ICoreWebView2Frame;

class ICoreWebView2FrameCreatedEventArgs : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) = 0;
};

// {38059770-9BAA-11EB-A8B3-0242AC130003}
inline constexpr IID iid_frame_created_handler = {
    0x38059770, 0x9baa, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};

// Implemented by the program: a direct child frame of the main document was made.
class ICoreWebView2FrameCreatedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2FrameCreatedEventArgs* args) = 0;
};

// {59DD7B4C-9BAA-11EB-A8B3-0242AC130003}
inline constexpr IID iid_frame_destroyed_handler = {
    0x59dd7b4c, 0x9baa, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};

// Implemented by the program: the frame's element is gone, or the document holding it. The
// event has no arguments; `args` is null.
class ICoreWebView2FrameDestroyedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, IUnknown* args) = 0;
};

// {E79908BF-2D5D-4968-83DB-263FEA2C1DA3}
inline constexpr IID iid_frame_navigation_starting_handler = {
    0xe79908bf, 0x2d5d, 0x4968, {0x83, 0xdb, 0x26, 0x3f, 0xea, 0x2c, 0x1d, 0xa3}};

// Implemented by the program: the frame's own document is about to be replaced (a redirect comes
// again with the same navigation id).
class ICoreWebView2FrameNavigationStartingEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

class ICoreWebView2ContentLoadingEventArgs : public IUnknown {
public:
    // The runtime's own error page is loading, not the site's answer.
    virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

// {0D6156F2-D332-49A7-9E03-7D8F2FEEEE54}
inline constexpr IID iid_frame_content_loading_handler = {
    0x0d6156f2, 0xd332, 0x49a7, {0x9e, 0x03, 0x7d, 0x8f, 0x2f, 0xee, 0xee, 0x54}};

// Implemented by the program: the answer of the frame's navigation has begun to load.
class ICoreWebView2FrameContentLoadingEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

// {609302AD-0E36-4F9A-A210-6A45272842A9}
inline constexpr IID iid_frame_navigation_completed_handler = {
    0x609302ad, 0x0e36, 0x4f9a, {0xa2, 0x10, 0x6a, 0x45, 0x27, 0x28, 0x42, 0xa9}};

// Implemented by the program: the frame's navigation ended, loaded, failed or replaced.
class ICoreWebView2FrameNavigationCompletedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// {E371E005-6D1D-4517-934B-A8F1629C62A5}
inline constexpr IID iid_frame_web_message_received_handler = {
    0xe371e005, 0x6d1d, 0x4517, {0x93, 0x4b, 0xa8, 0xf1, 0x62, 0x9c, 0x62, 0xa5}};

// Implemented by the program: the frame's document posted through window.chrome.webview.
class ICoreWebView2FrameWebMessageReceivedEventHandler : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

class ICoreWebView2Frame : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NameChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NameChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(LPCWSTR, VARIANT*, UINT32,
                                                                       LPCWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Destroyed(
        ICoreWebView2FrameDestroyedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) = 0;
    // Never called, but ICoreWebView2Frame2's slots come after it.
    virtual HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL*) = 0;
};

// {7A6A5834-D185-4DBF-B63F-4A9BC43107D4}
inline constexpr IID iid_frame2 = {
    0x7a6a5834, 0xd185, 0x4dbf, {0xb6, 0x3f, 0x4a, 0x9b, 0xc4, 0x31, 0x07, 0xd4}};

class ICoreWebView2Frame2 : public ICoreWebView2Frame {
public:
    virtual HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* handler,
                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
        ICoreWebView2FrameContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* handler,
                            EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) = 0;
    // Raises the `message` event of window.chrome.webview in the frame's document alone; a
    // navigation before it arrives drops it.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
};

// {20D02D59-6DF2-42DC-BD06-F98A694B1302}
inline constexpr IID iid_webview4 = {
    0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};

// ICoreWebView2_4 with the slots of ICoreWebView2_2 and ICoreWebView2_3 it derives through.
class ICoreWebView2_4 : public ICoreWebView2 {
public:
    // ICoreWebView2_2
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown*,
                                                                      EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_WebResourceResponseReceived(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) = 0;
    // ICoreWebView2_3
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, int) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) = 0;
    // ICoreWebView2_4: only the main document's direct child frames, never nested ones.
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(
        ICoreWebView2FrameCreatedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) = 0;
};

// ICoreWebView2_13 with the slots of ICoreWebView2_5 to ICoreWebView2_12 it derives through.
class ICoreWebView2_13 : public ICoreWebView2_4 {
public:
    // ICoreWebView2_5
    virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(IUnknown*,
                                                                     EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken) = 0;
    // ICoreWebView2_6
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
    // ICoreWebView2_7
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR, IUnknown*, IUnknown*) = 0;
    // ICoreWebView2_8
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_IsDocumentPlayingAudioChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_IsDocumentPlayingAudioChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL*) = 0;
    // ICoreWebView2_9
    virtual HRESULT STDMETHODCALLTYPE
    add_IsDefaultDownloadDialogOpenChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT) = 0;
    // ICoreWebView2_10
    virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(IUnknown*,
                                                                       EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_BasicAuthenticationRequested(EventRegistrationToken) = 0;
    // ICoreWebView2_11
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR, LPCWSTR,
                                                                           LPCWSTR, IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(IUnknown*,
                                                               EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken) = 0;
    // ICoreWebView2_12
    virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(IUnknown*,
                                                               EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR*) = 0;
    // ICoreWebView2_13
    virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) = 0;
};

// ICoreWebView2_22 with the slots of ICoreWebView2_14 to ICoreWebView2_21 it derives through.
class ICoreWebView2_22 : public ICoreWebView2_13 {
public:
    // ICoreWebView2_14
    virtual HRESULT STDMETHODCALLTYPE
    add_ServerCertificateErrorDetected(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
        remove_ServerCertificateErrorDetected(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown*) = 0;
    // ICoreWebView2_15
    virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFavicon(int, IUnknown*) = 0;
    // ICoreWebView2_16
    virtual HRESULT STDMETHODCALLTYPE Print(IUnknown*, IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(int) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown*, IUnknown*) = 0;
    // ICoreWebView2_17
    virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown*, int, LPCWSTR) = 0;
    // ICoreWebView2_18
    virtual HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(IUnknown*,
                                                                     EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken) = 0;
    // ICoreWebView2_19
    virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(int) = 0;
    // ICoreWebView2_20
    virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32*) = 0;
    // ICoreWebView2_21
    virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR, IUnknown*) = 0;
    // ICoreWebView2_22
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, int context, int source_kinds) = 0;
};

// The runtime library's own entry, which the published loader calls: (check for a running
// browser instance, runtime kind 0 = installed, profile folder, options, completion handler).
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(
    bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
inline constexpr const char* create_environment_export =
    "CreateWebViewEnvironmentWithOptionsInternal";

}  // namespace qorvi::win32::wv2
