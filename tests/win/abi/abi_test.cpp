// The program's own WebView2 declarations against the published facts (webview2_interfaces.txt):
// the slot the compiler gives each declared method, and each declared interface identifier. A
// method out of place calls the wrong code in the real runtime; this is where that shows first.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "guid_text.hpp"
#include "platform/win32/abi/webview2.hpp"

namespace qorvi::win32::wv2 {
namespace {

constexpr const char* published_text =
#include "webview2_interfaces.inc"
    ;

struct Published {
    std::string iid;
    std::string base;
    std::vector<std::string> methods;
};

std::map<std::string, Published> published() {
    std::map<std::string, Published> out;
    std::istringstream lines(published_text);
    std::string line;
    Published* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        if (line[0] == ' ') {
            std::string method;
            words >> method;
            if (current != nullptr && !method.empty()) {
                current->methods.push_back(method);
            }
            continue;
        }
        std::string name;
        Published facts;
        words >> name >> facts.iid >> facts.base;
        current = &(out[name] = facts);
    }
    return out;
}

// The absolute slot of `method` in the interface `published_name` by the published facts:
// IUnknown's three, then each base's methods in turn. -1 when the interface's chain has no such
// method.
int published_slot(const std::map<std::string, Published>& facts, const std::string& published_name,
                   const std::string& method) {
    std::vector<const Published*> chain;
    for (std::string at = published_name; at != "IUnknown";) {
        const auto found = facts.find(at);
        if (found == facts.end()) {
            return -1;
        }
        chain.insert(chain.begin(), &found->second);
        at = found->second.base;
    }
    int slot = 3;
    for (const Published* each : chain) {
        for (const auto& name : each->methods) {
            if (name == method) {
                return slot;
            }
            ++slot;
        }
    }
    return -1;
}

// Under the Itanium C++ ABI, which mingw-w64 follows, a pointer to a virtual member function holds
// 1 + the byte offset of its vtable slot.
template <class Member>
int compiled_slot(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::array<std::ptrdiff_t, 2> words{};
    std::memcpy(words.data(), &member, sizeof(words));
    if ((words[0] & 1) == 0 || words[1] != 0) {
        return -1;  // not virtual, or not of a single-inheritance chain
    }
    return static_cast<int>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

struct Declared {
    const char* published_name;  // the published interface whose chain the header class follows
    const char* method;
    int slot;
};

// A table of some two hundred member pointers with their names: the name is the token itself.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#define QORVI_SLOT(Published, Class, method)               \
    Declared {                                             \
#Published, #method, compiled_slot(&Class::method) \
    }

// Every method webview2.hpp declares, with the published interface its class stands for (the
// header folds ICoreWebView2_2.._4 into one class, _5.._13 into another and _14.._22 into a
// third).
const std::vector<Declared>& declared() {
    static const std::vector<Declared> all{
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   get_AdditionalBrowserArguments),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   put_AdditionalBrowserArguments),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions, get_Language),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions, put_Language),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   get_TargetCompatibleBrowserVersion),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   put_TargetCompatibleBrowserVersion),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   get_AllowSingleSignOnUsingOSPrimaryAccount),
        QORVI_SLOT(ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                   put_AllowSingleSignOnUsingOSPrimaryAccount),
        QORVI_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke),
        QORVI_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                   ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke),
        QORVI_SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                   ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke),
        QORVI_SLOT(ICoreWebView2HttpRequestHeaders, ICoreWebView2HttpRequestHeaders, GetHeader),
        QORVI_SLOT(ICoreWebView2Deferral, ICoreWebView2Deferral, Complete),
        QORVI_SLOT(ICoreWebView2NavigationCompletedEventHandler,
                   ICoreWebView2NavigationCompletedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2BrowserProcessExitedEventHandler,
                   ICoreWebView2BrowserProcessExitedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2Environment, ICoreWebView2Environment, get_BrowserVersionString),
        QORVI_SLOT(ICoreWebView2Environment, ICoreWebView2Environment,
                   add_NewBrowserVersionAvailable),
        QORVI_SLOT(ICoreWebView2Environment, ICoreWebView2Environment,
                   remove_NewBrowserVersionAvailable),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5, CreateWebResourceRequest),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5,
                   CreateCoreWebView2CompositionController),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5,
                   CreateCoreWebView2PointerInfo),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5,
                   GetAutomationProviderForWindow),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5, add_BrowserProcessExited),
        QORVI_SLOT(ICoreWebView2Environment5, ICoreWebView2Environment5,
                   remove_BrowserProcessExited),
        QORVI_SLOT(ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess),
        QORVI_SLOT(ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus),
        QORVI_SLOT(ICoreWebView2NavigationCompletedEventArgs,
                   ICoreWebView2NavigationCompletedEventArgs, get_NavigationId),
        QORVI_SLOT(ICoreWebView2NavigationCompletedEventArgs2,
                   ICoreWebView2NavigationCompletedEventArgs2, get_HttpStatusCode),
        QORVI_SLOT(ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                   ICoreWebView2ContainsFullScreenElementChangedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventHandler,
                   ICoreWebView2AcceleratorKeyPressedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventKind),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, get_VirtualKey),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventLParam),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, get_PhysicalKeyStatus),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, get_Handled),
        QORVI_SLOT(ICoreWebView2AcceleratorKeyPressedEventArgs,
                   ICoreWebView2AcceleratorKeyPressedEventArgs, put_Handled),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Uri),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, put_Uri),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Method),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, put_Method),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Content),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, put_Content),
        QORVI_SLOT(ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest, get_Headers),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventArgs,
                   ICoreWebView2WebResourceRequestedEventArgs, get_Request),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventArgs,
                   ICoreWebView2WebResourceRequestedEventArgs, get_Response),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventArgs,
                   ICoreWebView2WebResourceRequestedEventArgs, put_Response),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventArgs,
                   ICoreWebView2WebResourceRequestedEventArgs, GetDeferral),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventArgs,
                   ICoreWebView2WebResourceRequestedEventArgs, get_ResourceContext),
        QORVI_SLOT(ICoreWebView2WebResourceRequestedEventHandler,
                   ICoreWebView2WebResourceRequestedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2WebMessageReceivedEventArgs,
                   ICoreWebView2WebMessageReceivedEventArgs, get_Source),
        QORVI_SLOT(ICoreWebView2WebMessageReceivedEventArgs,
                   ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson),
        QORVI_SLOT(ICoreWebView2WebMessageReceivedEventArgs,
                   ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString),
        QORVI_SLOT(ICoreWebView2WebMessageReceivedEventHandler,
                   ICoreWebView2WebMessageReceivedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_Uri),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_IsRedirected),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_Cancel),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, put_Cancel),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventArgs,
                   ICoreWebView2NavigationStartingEventArgs, get_NavigationId),
        QORVI_SLOT(ICoreWebView2NavigationStartingEventHandler,
                   ICoreWebView2NavigationStartingEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs,
                   get_ProcessFailedKind),
        QORVI_SLOT(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventHandler,
                   Invoke),
        QORVI_SLOT(ICoreWebView2NewWindowRequestedEventArgs,
                   ICoreWebView2NewWindowRequestedEventArgs, get_Uri),
        QORVI_SLOT(ICoreWebView2NewWindowRequestedEventArgs,
                   ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow),
        QORVI_SLOT(ICoreWebView2NewWindowRequestedEventArgs,
                   ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow),
        QORVI_SLOT(ICoreWebView2NewWindowRequestedEventArgs,
                   ICoreWebView2NewWindowRequestedEventArgs, put_Handled),
        QORVI_SLOT(ICoreWebView2NewWindowRequestedEventHandler,
                   ICoreWebView2NewWindowRequestedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2Environment, ICoreWebView2Environment,
                   CreateCoreWebView2Controller),
        QORVI_SLOT(ICoreWebView2Environment, ICoreWebView2Environment, CreateWebResourceResponse),
#define QORVI_SETTING(name)                                               \
    QORVI_SLOT(ICoreWebView2Settings, ICoreWebView2Settings, get_##name), \
        QORVI_SLOT(ICoreWebView2Settings, ICoreWebView2Settings, put_##name)
        QORVI_SETTING(IsScriptEnabled),
        QORVI_SETTING(IsWebMessageEnabled),
        QORVI_SETTING(AreDefaultScriptDialogsEnabled),
        QORVI_SETTING(IsStatusBarEnabled),
        QORVI_SETTING(AreDevToolsEnabled),
        QORVI_SETTING(AreDefaultContextMenusEnabled),
        QORVI_SETTING(AreHostObjectsAllowed),
        QORVI_SETTING(IsZoomControlEnabled),
        QORVI_SETTING(IsBuiltInErrorPageEnabled),
#undef QORVI_SETTING
        QORVI_SLOT(ICoreWebView2Settings2, ICoreWebView2Settings2, get_UserAgent),
        QORVI_SLOT(ICoreWebView2Settings2, ICoreWebView2Settings2, put_UserAgent),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, get_ProfileName),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, get_IsInPrivateModeEnabled),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, get_ProfilePath),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, get_DefaultDownloadFolderPath),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, put_DefaultDownloadFolderPath),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, get_PreferredColorScheme),
        QORVI_SLOT(ICoreWebView2Profile, ICoreWebView2Profile, put_PreferredColorScheme),
#define QORVI_CONTROLLER(name) QORVI_SLOT(ICoreWebView2Controller, ICoreWebView2Controller, name)
        QORVI_CONTROLLER(get_IsVisible),
        QORVI_CONTROLLER(put_IsVisible),
        QORVI_CONTROLLER(get_Bounds),
        QORVI_CONTROLLER(put_Bounds),
        QORVI_CONTROLLER(get_ZoomFactor),
        QORVI_CONTROLLER(put_ZoomFactor),
        QORVI_CONTROLLER(add_ZoomFactorChanged),
        QORVI_CONTROLLER(remove_ZoomFactorChanged),
        QORVI_CONTROLLER(SetBoundsAndZoomFactor),
        QORVI_CONTROLLER(MoveFocus),
        QORVI_CONTROLLER(add_MoveFocusRequested),
        QORVI_CONTROLLER(remove_MoveFocusRequested),
        QORVI_CONTROLLER(add_GotFocus),
        QORVI_CONTROLLER(remove_GotFocus),
        QORVI_CONTROLLER(add_LostFocus),
        QORVI_CONTROLLER(remove_LostFocus),
        QORVI_CONTROLLER(add_AcceleratorKeyPressed),
        QORVI_CONTROLLER(remove_AcceleratorKeyPressed),
        QORVI_CONTROLLER(get_ParentWindow),
        QORVI_CONTROLLER(put_ParentWindow),
        QORVI_CONTROLLER(NotifyParentWindowPositionChanged),
        QORVI_CONTROLLER(Close),
        QORVI_CONTROLLER(get_CoreWebView2),
#undef QORVI_CONTROLLER
        QORVI_SLOT(ICoreWebView2Controller2, ICoreWebView2Controller2, get_DefaultBackgroundColor),
        QORVI_SLOT(ICoreWebView2Controller2, ICoreWebView2Controller2, put_DefaultBackgroundColor),
#define QORVI_CONTROLLER3(name) QORVI_SLOT(ICoreWebView2Controller3, ICoreWebView2Controller3, name)
        QORVI_CONTROLLER3(get_RasterizationScale),
        QORVI_CONTROLLER3(put_RasterizationScale),
        QORVI_CONTROLLER3(get_ShouldDetectMonitorScaleChanges),
        QORVI_CONTROLLER3(put_ShouldDetectMonitorScaleChanges),
        QORVI_CONTROLLER3(add_RasterizationScaleChanged),
        QORVI_CONTROLLER3(remove_RasterizationScaleChanged),
        QORVI_CONTROLLER3(get_BoundsMode),
        QORVI_CONTROLLER3(put_BoundsMode),
#undef QORVI_CONTROLLER3
        QORVI_SLOT(ICoreWebView2Controller4, ICoreWebView2Controller4, get_AllowExternalDrop),
        QORVI_SLOT(ICoreWebView2Controller4, ICoreWebView2Controller4, put_AllowExternalDrop),
#define QORVI_VIEW(name) QORVI_SLOT(ICoreWebView2, ICoreWebView2, name)
        QORVI_VIEW(get_Settings),
        QORVI_VIEW(get_Source),
        QORVI_VIEW(Navigate),
        QORVI_VIEW(NavigateToString),
        QORVI_VIEW(add_NavigationStarting),
        QORVI_VIEW(remove_NavigationStarting),
        QORVI_VIEW(add_ContentLoading),
        QORVI_VIEW(remove_ContentLoading),
        QORVI_VIEW(add_SourceChanged),
        QORVI_VIEW(remove_SourceChanged),
        QORVI_VIEW(add_HistoryChanged),
        QORVI_VIEW(remove_HistoryChanged),
        QORVI_VIEW(add_NavigationCompleted),
        QORVI_VIEW(remove_NavigationCompleted),
        QORVI_VIEW(add_FrameNavigationStarting),
        QORVI_VIEW(remove_FrameNavigationStarting),
        QORVI_VIEW(add_FrameNavigationCompleted),
        QORVI_VIEW(remove_FrameNavigationCompleted),
        QORVI_VIEW(add_ScriptDialogOpening),
        QORVI_VIEW(remove_ScriptDialogOpening),
        QORVI_VIEW(add_PermissionRequested),
        QORVI_VIEW(remove_PermissionRequested),
        QORVI_VIEW(add_ProcessFailed),
        QORVI_VIEW(remove_ProcessFailed),
        QORVI_VIEW(AddScriptToExecuteOnDocumentCreated),
        QORVI_VIEW(RemoveScriptToExecuteOnDocumentCreated),
        QORVI_VIEW(ExecuteScript),
        QORVI_VIEW(CapturePreview),
        QORVI_VIEW(Reload),
        QORVI_VIEW(PostWebMessageAsJson),
        QORVI_VIEW(PostWebMessageAsString),
        QORVI_VIEW(add_WebMessageReceived),
        QORVI_VIEW(remove_WebMessageReceived),
        QORVI_VIEW(CallDevToolsProtocolMethod),
        QORVI_VIEW(get_BrowserProcessId),
        QORVI_VIEW(get_CanGoBack),
        QORVI_VIEW(get_CanGoForward),
        QORVI_VIEW(GoBack),
        QORVI_VIEW(GoForward),
        QORVI_VIEW(GetDevToolsProtocolEventReceiver),
        QORVI_VIEW(Stop),
        QORVI_VIEW(add_NewWindowRequested),
        QORVI_VIEW(remove_NewWindowRequested),
        QORVI_VIEW(add_DocumentTitleChanged),
        QORVI_VIEW(remove_DocumentTitleChanged),
        QORVI_VIEW(get_DocumentTitle),
        QORVI_VIEW(AddHostObjectToScript),
        QORVI_VIEW(RemoveHostObjectFromScript),
        QORVI_VIEW(OpenDevToolsWindow),
        QORVI_VIEW(add_ContainsFullScreenElementChanged),
        QORVI_VIEW(remove_ContainsFullScreenElementChanged),
        QORVI_VIEW(get_ContainsFullScreenElement),
        QORVI_VIEW(add_WebResourceRequested),
        QORVI_VIEW(remove_WebResourceRequested),
        QORVI_VIEW(AddWebResourceRequestedFilter),
        QORVI_VIEW(RemoveWebResourceRequestedFilter),
        QORVI_VIEW(add_WindowCloseRequested),
        QORVI_VIEW(remove_WindowCloseRequested),
#undef QORVI_VIEW
#define QORVI_VIEW4(name) QORVI_SLOT(ICoreWebView2_4, ICoreWebView2_4, name)
        QORVI_VIEW4(add_WebResourceResponseReceived),
        QORVI_VIEW4(remove_WebResourceResponseReceived),
        QORVI_VIEW4(NavigateWithWebResourceRequest),
        QORVI_VIEW4(add_DOMContentLoaded),
        QORVI_VIEW4(remove_DOMContentLoaded),
        QORVI_VIEW4(get_CookieManager),
        QORVI_VIEW4(get_Environment),
        QORVI_VIEW4(TrySuspend),
        QORVI_VIEW4(Resume),
        QORVI_VIEW4(get_IsSuspended),
        QORVI_VIEW4(SetVirtualHostNameToFolderMapping),
        QORVI_VIEW4(ClearVirtualHostNameToFolderMapping),
        QORVI_VIEW4(add_FrameCreated),
        QORVI_VIEW4(remove_FrameCreated),
        QORVI_VIEW4(add_DownloadStarting),
        QORVI_VIEW4(remove_DownloadStarting),
#undef QORVI_VIEW4
        QORVI_SLOT(ICoreWebView2FrameCreatedEventArgs, ICoreWebView2FrameCreatedEventArgs,
                   get_Frame),
        QORVI_SLOT(ICoreWebView2FrameCreatedEventHandler, ICoreWebView2FrameCreatedEventHandler,
                   Invoke),
        QORVI_SLOT(ICoreWebView2FrameDestroyedEventHandler, ICoreWebView2FrameDestroyedEventHandler,
                   Invoke),
        QORVI_SLOT(ICoreWebView2FrameNavigationStartingEventHandler,
                   ICoreWebView2FrameNavigationStartingEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2ContentLoadingEventArgs, ICoreWebView2ContentLoadingEventArgs,
                   get_IsErrorPage),
        QORVI_SLOT(ICoreWebView2ContentLoadingEventArgs, ICoreWebView2ContentLoadingEventArgs,
                   get_NavigationId),
        QORVI_SLOT(ICoreWebView2FrameContentLoadingEventHandler,
                   ICoreWebView2FrameContentLoadingEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2FrameNavigationCompletedEventHandler,
                   ICoreWebView2FrameNavigationCompletedEventHandler, Invoke),
        QORVI_SLOT(ICoreWebView2FrameWebMessageReceivedEventHandler,
                   ICoreWebView2FrameWebMessageReceivedEventHandler, Invoke),
#define QORVI_FRAME(name) QORVI_SLOT(ICoreWebView2Frame, ICoreWebView2Frame, name)
        QORVI_FRAME(get_Name),
        QORVI_FRAME(add_NameChanged),
        QORVI_FRAME(remove_NameChanged),
        QORVI_FRAME(AddHostObjectToScriptWithOrigins),
        QORVI_FRAME(RemoveHostObjectFromScript),
        QORVI_FRAME(add_Destroyed),
        QORVI_FRAME(remove_Destroyed),
        QORVI_FRAME(IsDestroyed),
#undef QORVI_FRAME
#define QORVI_FRAME2(name) QORVI_SLOT(ICoreWebView2Frame2, ICoreWebView2Frame2, name)
        QORVI_FRAME2(add_NavigationStarting),
        QORVI_FRAME2(remove_NavigationStarting),
        QORVI_FRAME2(add_ContentLoading),
        QORVI_FRAME2(remove_ContentLoading),
        QORVI_FRAME2(add_NavigationCompleted),
        QORVI_FRAME2(remove_NavigationCompleted),
        QORVI_FRAME2(add_DOMContentLoaded),
        QORVI_FRAME2(remove_DOMContentLoaded),
        QORVI_FRAME2(ExecuteScript),
        QORVI_FRAME2(PostWebMessageAsJson),
        QORVI_FRAME2(PostWebMessageAsString),
        QORVI_FRAME2(add_WebMessageReceived),
        QORVI_FRAME2(remove_WebMessageReceived),
#undef QORVI_FRAME2
#define QORVI_VIEW13(name) QORVI_SLOT(ICoreWebView2_13, ICoreWebView2_13, name)
        QORVI_VIEW13(add_ClientCertificateRequested),
        QORVI_VIEW13(remove_ClientCertificateRequested),
        QORVI_VIEW13(OpenTaskManagerWindow),
        QORVI_VIEW13(PrintToPdf),
        QORVI_VIEW13(add_IsMutedChanged),
        QORVI_VIEW13(remove_IsMutedChanged),
        QORVI_VIEW13(get_IsMuted),
        QORVI_VIEW13(put_IsMuted),
        QORVI_VIEW13(add_IsDocumentPlayingAudioChanged),
        QORVI_VIEW13(remove_IsDocumentPlayingAudioChanged),
        QORVI_VIEW13(get_IsDocumentPlayingAudio),
        QORVI_VIEW13(add_IsDefaultDownloadDialogOpenChanged),
        QORVI_VIEW13(remove_IsDefaultDownloadDialogOpenChanged),
        QORVI_VIEW13(get_IsDefaultDownloadDialogOpen),
        QORVI_VIEW13(OpenDefaultDownloadDialog),
        QORVI_VIEW13(CloseDefaultDownloadDialog),
        QORVI_VIEW13(get_DefaultDownloadDialogCornerAlignment),
        QORVI_VIEW13(put_DefaultDownloadDialogCornerAlignment),
        QORVI_VIEW13(get_DefaultDownloadDialogMargin),
        QORVI_VIEW13(put_DefaultDownloadDialogMargin),
        QORVI_VIEW13(add_BasicAuthenticationRequested),
        QORVI_VIEW13(remove_BasicAuthenticationRequested),
        QORVI_VIEW13(CallDevToolsProtocolMethodForSession),
        QORVI_VIEW13(add_ContextMenuRequested),
        QORVI_VIEW13(remove_ContextMenuRequested),
        QORVI_VIEW13(add_StatusBarTextChanged),
        QORVI_VIEW13(remove_StatusBarTextChanged),
        QORVI_VIEW13(get_StatusBarText),
        QORVI_VIEW13(get_Profile),
#undef QORVI_VIEW13
#define QORVI_VIEW22(name) QORVI_SLOT(ICoreWebView2_22, ICoreWebView2_22, name)
        QORVI_VIEW22(add_ServerCertificateErrorDetected),
        QORVI_VIEW22(remove_ServerCertificateErrorDetected),
        QORVI_VIEW22(ClearServerCertificateErrorActions),
        QORVI_VIEW22(add_FaviconChanged),
        QORVI_VIEW22(remove_FaviconChanged),
        QORVI_VIEW22(get_FaviconUri),
        QORVI_VIEW22(GetFavicon),
        QORVI_VIEW22(Print),
        QORVI_VIEW22(ShowPrintUI),
        QORVI_VIEW22(PrintToPdfStream),
        QORVI_VIEW22(PostSharedBufferToScript),
        QORVI_VIEW22(add_LaunchingExternalUriScheme),
        QORVI_VIEW22(remove_LaunchingExternalUriScheme),
        QORVI_VIEW22(get_MemoryUsageTargetLevel),
        QORVI_VIEW22(put_MemoryUsageTargetLevel),
        QORVI_VIEW22(get_FrameId),
        QORVI_VIEW22(ExecuteScriptWithResult),
        QORVI_VIEW22(AddWebResourceRequestedFilterWithRequestSourceKinds),
#undef QORVI_VIEW22
    };
    return all;
}
#undef QORVI_SLOT
// NOLINTEND(cppcoreguidelines-macro-usage)

TEST(WebView2Declarations, EveryDeclaredMethodSitsInItsPublishedSlot) {
    const auto facts = published();
    ASSERT_FALSE(facts.empty());
    for (const auto& each : declared()) {
        const int expected = published_slot(facts, each.published_name, each.method);
        EXPECT_NE(expected, -1) << each.published_name << "::" << each.method
                                << " is not in the published facts";
        EXPECT_EQ(each.slot, expected) << each.published_name << "::" << each.method;
    }
}

TEST(WebView2Declarations, EveryDeclaredIdentifierIsThePublishedOne) {
    const auto facts = published();
    const std::vector<std::pair<const IID*, const char*>> cases{
        {&iid_environment_options, "ICoreWebView2EnvironmentOptions"},
        {&iid_environment_completed, "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler"},
        {&iid_controller_completed, "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler"},
        {&iid_script_added, "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler"},
        {&iid_web_resource_requested_handler, "ICoreWebView2WebResourceRequestedEventHandler"},
        {&iid_web_message_received_handler, "ICoreWebView2WebMessageReceivedEventHandler"},
        {&iid_controller2, "ICoreWebView2Controller2"},
        {&iid_controller4, "ICoreWebView2Controller4"},
        {&iid_navigation_starting_handler, "ICoreWebView2NavigationStartingEventHandler"},
        {&iid_process_failed_handler, "ICoreWebView2ProcessFailedEventHandler"},
        {&iid_new_window_requested_handler, "ICoreWebView2NewWindowRequestedEventHandler"},
        {&iid_settings2, "ICoreWebView2Settings2"},
        {&iid_deferral, "ICoreWebView2Deferral"},
        {&iid_navigation_completed_handler, "ICoreWebView2NavigationCompletedEventHandler"},
        {&iid_navigation_completed_args2, "ICoreWebView2NavigationCompletedEventArgs2"},
        {&iid_accelerator_key_handler, "ICoreWebView2AcceleratorKeyPressedEventHandler"},
        {&iid_browser_exited_handler, "ICoreWebView2BrowserProcessExitedEventHandler"},
        {&iid_environment5, "ICoreWebView2Environment5"},
        {&iid_full_screen_changed_handler,
         "ICoreWebView2ContainsFullScreenElementChangedEventHandler"},
        {&iid_webview4, "ICoreWebView2_4"},
        {&iid_webview13, "ICoreWebView2_13"},
        {&iid_frame_created_handler, "ICoreWebView2FrameCreatedEventHandler"},
        {&iid_frame_destroyed_handler, "ICoreWebView2FrameDestroyedEventHandler"},
        {&iid_frame_navigation_starting_handler,
         "ICoreWebView2FrameNavigationStartingEventHandler"},
        {&iid_frame_content_loading_handler, "ICoreWebView2FrameContentLoadingEventHandler"},
        {&iid_frame_navigation_completed_handler,
         "ICoreWebView2FrameNavigationCompletedEventHandler"},
        {&iid_frame_web_message_received_handler,
         "ICoreWebView2FrameWebMessageReceivedEventHandler"},
        {&iid_frame2, "ICoreWebView2Frame2"},
        {&iid_webview22, "ICoreWebView2_22"},
    };
    for (const auto& [iid, name] : cases) {
        const auto found = facts.find(name);
        ASSERT_NE(found, facts.end()) << name;
        EXPECT_EQ(test_support::guid_text(*iid), found->second.iid) << name;
    }
}

// The guard itself: a slot read the wrong way, or a table that lost its order, would let every
// check above pass or fail alike.
TEST(WebView2Declarations, TheSlotReadingAgreesWithKnownSlots) {
    const auto facts = published();
    EXPECT_EQ(compiled_slot(&IUnknown::AddRef), 1);
    EXPECT_EQ(compiled_slot(&IUnknown::Release), 2);
    EXPECT_EQ(published_slot(facts, "ICoreWebView2", "get_Settings"), 3);
    EXPECT_EQ(published_slot(facts, "ICoreWebView2_22",
                             "AddWebResourceRequestedFilterWithRequestSourceKinds"),
              123);
    EXPECT_EQ(published_slot(facts, "ICoreWebView2_13",
                             "AddWebResourceRequestedFilterWith"
                             "RequestSourceKinds"),
              -1);
}

}  // namespace
}  // namespace qorvi::win32::wv2
