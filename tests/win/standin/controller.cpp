/*
 * Implements the controller interfaces over a WebView object and a plain child window, the
 * surface, that takes the place of the web content. The methods log their call, and the setters
 * keep values that the getters hand back; bounds, visibility, focus and parent also act on the
 * surface. Once the controller or its view is closed, every interface method but Close is answered
 * through after_close. Close drops the handlers, closes the view, destroys the surface and then
 * logs how many of the program's objects are still held.
 */
#include "controller.hpp"

#include "dispatcher.hpp"
#include "offered.hpp"

namespace qorvi::standin {
namespace {

constexpr const wchar_t* surface_class = L"QorviStandInSurface";

// Logs the moment the keyboard focus really reaches the surface, which the MoveFocus line alone
// does not prove.
LRESULT CALLBACK surface_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETFOCUS) {
        CallLog::instance().event("surface_focused");
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The web content's place in the program's window: a plain child window, painted dark.
HWND make_surface(HWND parent) {
    // The static makes registration happen once per process, however many controllers are made; a
    // failure is remembered too, and every later surface is then null.
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = surface_procedure;
        type.hInstance = module_instance();
        type.lpszClassName = surface_class;
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
        return RegisterClassW(&type) != 0;
    }();
    if (!registered) {
        return nullptr;
    }
    // Created with no size, so nothing of it shows until put_Bounds or SetBoundsAndZoomFactor
    // moves it.
    return CreateWindowExW(0, surface_class, L"stand-in web view",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                           module_instance(), nullptr);
}

nlohmann::json rect_json(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

Controller::Controller(Environment* environment, HWND parent)
    : Object("Controller"),
      view_(make<WebView>(environment, parent)),
      surface_(make_surface(parent)) {
    // The view gets its way back to this controller only here, after both members have been built.
    view_->set_controller(this);
}

Controller::~Controller() {
    // Close sets surface_ to null, so this matters for a controller released without Close.
    // Windows destroys child windows with their parent, hence the IsWindow test.
    if (surface_ != nullptr && IsWindow(surface_) != FALSE) {
        DestroyWindow(surface_);
    }
}

// The base interface is always there; each later one also depends on offered() for its name, so a
// program can be shown a runtime that lacks, say, ICoreWebView2Controller4.
bool Controller::provides(REFIID iid) const {
    return IsEqualIID(iid, iid::controller) ||
           (IsEqualIID(iid, wv2::iid_controller2) && offered("ICoreWebView2Controller2")) ||
           (IsEqualIID(iid, iid::controller3) && offered("ICoreWebView2Controller3")) ||
           (IsEqualIID(iid, wv2::iid_controller4) && offered("ICoreWebView2Controller4"));
}

// Shared by the add_ methods of events that this class does not raise. The handler is stored and a
// token given out, so registration and removal work as usual, but nothing here calls the handler.
HRESULT Controller::unfired(const char* method, IUnknown* handler,
                            wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("unfired");
    }
    log(method, {handler != nullptr});
    return handlers_.add(handler, token, next_token_);
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
    // Either flag is enough, since the view can report itself closed while closed_ is still false.
    // The same test opens each interface method below except Close, and comes before any member is
    // read or changed.
    if (closed_ || view_->closed()) {
        return after_close("get_IsVisible");
    }
    log("get_IsVisible");
    // Tested after logging, so a call with a null pointer still leaves its line.
    if (visible == nullptr) {
        return E_POINTER;
    }
    *visible = visible_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
    if (closed_ || view_->closed()) {
        return after_close("put_IsVisible");
    }
    log("put_IsVisible", {visible != FALSE});
    // A BOOL may hold any nonzero value for true, so it is compared with FALSE and not with TRUE.
    visible_ = visible != FALSE;
    view_->set_hidden(!visible_);
    if (surface_ != nullptr) {
        // SW_SHOWNA shows the surface without activating it, so a change of visibility does not
        // move the focus.
        ShowWindow(surface_, visible_ ? SW_SHOWNA : SW_HIDE);
    }
    return S_OK;
}

// Returns the rectangle last set, not the surface's measured position.
HRESULT Controller::get_Bounds(RECT* bounds) {
    if (closed_ || view_->closed()) {
        return after_close("get_Bounds");
    }
    log("get_Bounds");
    if (bounds == nullptr) {
        return E_POINTER;
    }
    *bounds = bounds_;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    if (closed_ || view_->closed()) {
        return after_close("put_Bounds");
    }
    // The parent's client area is measured at the time of the call and logged beside the bounds,
    // so a test can tell whether the program fitted the view to its window.
    RECT parent_client{};
    GetClientRect(view_->parent(), &parent_client);
    log("put_Bounds", {rect_json(bounds), {{"parent_client", rect_json(parent_client)}}});
    bounds_ = bounds;
    if (surface_ != nullptr) {
        // MoveWindow wants a width and a height, while bounds holds edges: 10, 20, 310, 220 places
        // the surface at 10,20 with a size of 300 by 200.
        MoveWindow(surface_, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, TRUE);
    }
    return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* factor) {
    if (closed_ || view_->closed()) {
        return after_close("get_ZoomFactor");
    }
    log("get_ZoomFactor");
    if (factor == nullptr) {
        return E_POINTER;
    }
    *factor = zoom_;
    return S_OK;
}

HRESULT Controller::put_ZoomFactor(double factor) {
    if (closed_ || view_->closed()) {
        return after_close("put_ZoomFactor");
    }
    log("put_ZoomFactor", {factor});
    // Only remembered for get_ZoomFactor: the surface is not scaled, and handlers of
    // ZoomFactorChanged are not called.
    zoom_ = factor;
    return S_OK;
}

HRESULT Controller::add_ZoomFactorChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_ZoomFactorChanged");
    }
    return unfired("add_ZoomFactorChanged", handler, token);
}
HRESULT Controller::remove_ZoomFactorChanged(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_ZoomFactorChanged");
    }
    log("remove_ZoomFactorChanged", {token.value});
    // One list holds the handlers of all events registered through unfired, so the token alone
    // decides which is removed, not the event's name.
    return handlers_.remove(token);
}

// Sets both values under a single log line, so a test can tell it from separate calls of
// put_Bounds and put_ZoomFactor.
HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double factor) {
    if (closed_ || view_->closed()) {
        return after_close("SetBoundsAndZoomFactor");
    }
    log("SetBoundsAndZoomFactor", {rect_json(bounds), factor});
    bounds_ = bounds;
    zoom_ = factor;
    if (surface_ != nullptr) {
        MoveWindow(surface_, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, TRUE);
    }
    return S_OK;
}

HRESULT Controller::MoveFocus(int reason) {
    if (closed_ || view_->closed()) {
        return after_close("MoveFocus");
    }
    log("MoveFocus", {reason});
    if (surface_ != nullptr) {
        // The reason is only logged; whatever it is, the focus goes to the surface, and
        // surface_procedure logs its arrival.
        SetFocus(surface_);
    }
    return S_OK;
}

HRESULT Controller::add_MoveFocusRequested(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_MoveFocusRequested");
    }
    return unfired("add_MoveFocusRequested", handler, token);
}
HRESULT Controller::remove_MoveFocusRequested(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_MoveFocusRequested");
    }
    log("remove_MoveFocusRequested", {token.value});
    return handlers_.remove(token);
}
HRESULT Controller::add_GotFocus(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_GotFocus");
    }
    // Also not raised when the surface gains the focus: surface_procedure writes a log line and
    // calls no handler.
    return unfired("add_GotFocus", handler, token);
}
HRESULT Controller::remove_GotFocus(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_GotFocus");
    }
    log("remove_GotFocus", {token.value});
    return handlers_.remove(token);
}
HRESULT Controller::add_LostFocus(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_LostFocus");
    }
    return unfired("add_LostFocus", handler, token);
}
HRESULT Controller::remove_LostFocus(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_LostFocus");
    }
    log("remove_LostFocus", {token.value});
    return handlers_.remove(token);
}
// The view keeps them: the test's key commands reach the view that is open.
HRESULT Controller::add_AcceleratorKeyPressed(
    wv2::ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_AcceleratorKeyPressed");
    }
    log("add_AcceleratorKeyPressed", {handler != nullptr});
    // Kept apart from handlers_, so the clear() in Close does not reach these; they are left to
    // the view.
    return view_->key_handlers().add(handler, token, next_token_);
}
HRESULT Controller::remove_AcceleratorKeyPressed(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_AcceleratorKeyPressed");
    }
    log("remove_AcceleratorKeyPressed", {token.value});
    // Has to be the list that add_AcceleratorKeyPressed used, as handlers_ never held this token.
    return view_->key_handlers().remove(token);
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
    if (closed_ || view_->closed()) {
        return after_close("get_ParentWindow");
    }
    log("get_ParentWindow");
    if (parent == nullptr) {
        return E_POINTER;
    }
    *parent = view_->parent();
    return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
    if (closed_ || view_->closed()) {
        return after_close("put_ParentWindow");
    }
    // JSON has no pointer type, so the handle is logged as a number.
    log("put_ParentWindow", {reinterpret_cast<std::uintptr_t>(parent)});
    // The view's record and the surface's real parent change together. Without the first,
    // put_Bounds would go on measuring the old window; without the second, the surface would stay
    // inside it.
    view_->set_parent(parent);
    if (surface_ != nullptr) {
        SetParent(surface_, parent);
    }
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    if (closed_ || view_->closed()) {
        return after_close("NotifyParentWindowPositionChanged");
    }
    // Nothing has to move, because a child window travels with its parent. The frame, in screen
    // coordinates, is logged to show where the window was when the program gave notice.
    RECT frame{};
    GetWindowRect(view_->parent(), &frame);
    log("NotifyParentWindowPositionChanged", {rect_json(frame)});
    return S_OK;
}

// May be called again: each call is logged, but only the first does any work, and all return S_OK.
HRESULT Controller::Close() {
    log("Close");
    if (closed_) {
        return S_OK;
    }
    // Set before anything is released, so a call that comes back into this object while handlers
    // are dropped or the view closes is already turned away.
    closed_ = true;
    // The handlers go and the view closes before held_objects() is read below; counted earlier,
    // references about to be dropped would look like leftovers.
    handlers_.clear();
    view_->close();
    // The parent may already be gone, and the surface with it.
    if (surface_ != nullptr && IsWindow(surface_) != FALSE) {
        DestroyWindow(surface_);
    }
    // Keeps the destructor from using a handle that no longer belongs to this object.
    surface_ = nullptr;
    // What the program handed over and the stand-in still holds once this view is closed.
    CallLog::instance().event("closed", {{"held", held_objects()}});
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(wv2::ICoreWebView2** view) {
    if (closed_ || view_->closed()) {
        return after_close("get_CoreWebView2");
    }
    log("get_CoreWebView2");
    if (view == nullptr) {
        return E_POINTER;
    }
    *view = view_.get();
    // By COM's rule the pointer handed out carries a reference of its own, which the caller must
    // release.
    view_->AddRef();
    return S_OK;
}

HRESULT Controller::get_DefaultBackgroundColor(wv2::Color* colour) {
    if (closed_ || view_->closed()) {
        return after_close("get_DefaultBackgroundColor");
    }
    log("get_DefaultBackgroundColor");
    if (colour == nullptr) {
        return E_POINTER;
    }
    *colour = background_;
    return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(wv2::Color colour) {
    if (closed_ || view_->closed()) {
        return after_close("put_DefaultBackgroundColor");
    }
    log("put_DefaultBackgroundColor", {colour.a, colour.r, colour.g, colour.b});
    // Only kept for the getter; the surface goes on being painted with its class's dark gray
    // brush.
    background_ = colour;
    return S_OK;
}

HRESULT Controller::get_RasterizationScale(double* scale) {
    if (closed_ || view_->closed()) {
        return after_close("get_RasterizationScale");
    }
    log("get_RasterizationScale");
    if (scale == nullptr) {
        return E_POINTER;
    }
    *scale = scale_;
    return S_OK;
}

HRESULT Controller::put_RasterizationScale(double scale) {
    if (closed_ || view_->closed()) {
        return after_close("put_RasterizationScale");
    }
    log("put_RasterizationScale", {scale});
    // Remembered and nothing more: neither the surface nor the bounds are rescaled, and no
    // RasterizationScaleChanged handler is called.
    scale_ = scale;
    return S_OK;
}

HRESULT Controller::get_ShouldDetectMonitorScaleChanges(BOOL* /*detect*/) {
    if (closed_ || view_->closed()) {
        return after_close("get_ShouldDetectMonitorScaleChanges");
    }
    // The out parameter is not written, so a caller must go by the returned result.
    return unused("get_ShouldDetectMonitorScaleChanges");
}
HRESULT Controller::put_ShouldDetectMonitorScaleChanges(BOOL detect) {
    if (closed_ || view_->closed()) {
        return after_close("put_ShouldDetectMonitorScaleChanges");
    }
    // The setting is logged but not stored, so later calls behave the same whichever value was
    // given.
    log("put_ShouldDetectMonitorScaleChanges", {detect != FALSE});
    return S_OK;
}
HRESULT Controller::add_RasterizationScaleChanged(IUnknown* handler,
                                                  wv2::EventRegistrationToken* token) {
    if (closed_ || view_->closed()) {
        return after_close("add_RasterizationScaleChanged");
    }
    return unfired("add_RasterizationScaleChanged", handler, token);
}
HRESULT Controller::remove_RasterizationScaleChanged(wv2::EventRegistrationToken token) {
    if (closed_ || view_->closed()) {
        return after_close("remove_RasterizationScaleChanged");
    }
    log("remove_RasterizationScaleChanged", {token.value});
    return handlers_.remove(token);
}
HRESULT Controller::get_BoundsMode(int* /*mode*/) {
    if (closed_ || view_->closed()) {
        return after_close("get_BoundsMode");
    }
    return unused("get_BoundsMode");
}
HRESULT Controller::put_BoundsMode(int mode) {
    if (closed_ || view_->closed()) {
        return after_close("put_BoundsMode");
    }
    // The mode is logged only; put_Bounds treats its rectangle the same way in every mode.
    log("put_BoundsMode", {mode});
    return S_OK;
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allow) {
    if (closed_ || view_->closed()) {
        return after_close("get_AllowExternalDrop");
    }
    log("get_AllowExternalDrop");
    if (allow == nullptr) {
        return E_POINTER;
    }
    *allow = allow_drop_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
    if (closed_ || view_->closed()) {
        return after_close("put_AllowExternalDrop");
    }
    log("put_AllowExternalDrop", {allow != FALSE});
    // A flag for get_AllowExternalDrop alone; no drop target is registered or revoked here.
    allow_drop_ = allow != FALSE;
    return S_OK;
}

}  // namespace qorvi::standin
