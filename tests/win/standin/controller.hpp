/*
 * Declares the object through which the program steers one web view. The environment builds it
 * inside a posted task and passes it to the completion handler; from then on the program reaches
 * it through the COM slots. The private members hold the state behind those slots, centred on the
 * WebView and its surface window. Construction happens on the thread whose message loop runs the
 * dispatcher, so a window created there belongs to that thread.
 */
#pragma once

#include <windows.h>

#include "event_args.hpp"
#include "web_view.hpp"

namespace qorvi::standin {

// The controller of one web view, whose surface is a real child window of the program's window:
// what the program does to the controller (bounds, visibility, focus) shows on that window.
class Controller final : public Object<wv2::ICoreWebView2Controller4> {
public:
    // The environment's completion task calls this after IsWindow(parent) has held, so the parent
    // existed a moment earlier. The task's own reference to the environment ends with the task, so
    // a pointer kept past the constructor needs a reference of its own.
    Controller(Environment* environment, HWND parent);
    // Runs on the last Release, which can come straight after the completion handler returns: the
    // task that made the controller drops its reference then, so a handler that wants to keep it
    // must have added one.
    ~Controller() override;
    // Callers hold pointers to this one object and count references on it, and a copied surface_
    // would leave two objects naming the same window.
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    Controller(Controller&&) = delete;
    Controller& operator=(Controller&&) = delete;

    // The runtime's slots, in its order; what the stand-in never reads stays unnamed.
    // NOLINTBEGIN(readability-named-parameter)
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    // A RECT gives edges and not a size: {10, 20, 810, 620} is an area 800 wide and 600 high,
    // placed at 10, 20.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) override;
    // The handler comes as a plain IUnknown, which can be referenced and released but has no
    // Invoke to call.
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*,
                                                    wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override;
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*,
                                                     wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_GotFocus(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_LostFocus(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(wv2::ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv2::ICoreWebView2** view) override;
    // ICoreWebView2Controller2
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(wv2::Color* colour) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(wv2::Color colour) override;
    // ICoreWebView2Controller3
    HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override;
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override;
    HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* detect) override;
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL detect) override;
    HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown*,
                                                            wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_RasterizationScaleChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_BoundsMode(int* mode) override;
    HRESULT STDMETHODCALLTYPE put_BoundsMode(int mode) override;
    // ICoreWebView2Controller4
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;
    // NOLINTEND(readability-named-parameter)

private:
    // Each interface version derives from the one before, so one pointer serves the older versions
    // too; a yes is right only for identifiers in that chain.
    [[nodiscard]] bool provides(REFIID iid) const override;
    HRESULT unfired(const char* method, IUnknown* handler, wv2::EventRegistrationToken* token);

    // Declared first and so destroyed last: the handlers below are let go before the reference to
    // the view.
    Ref<WebView> view_;
    HWND surface_ = nullptr;
    RECT bounds_{};
    double zoom_ = 1.0;
    double scale_ = 1.0;
    bool visible_ = true;
    bool allow_drop_ = true;
    // All four channels at 255 make opaque white, the colour held until another is set.
    wv2::Color background_{255, 255, 255, 255};
    bool closed_ = false;
    Handlers<IUnknown> handlers_{"ControllerHandler"};
    std::int64_t next_token_ = 0;
};

// The interface identifiers the stand-in answers for beyond those the program's header names.
namespace iid {
// {4D00C0D1-9434-4EB6-8078-8697A560334F}
inline constexpr IID controller = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// {F9614724-5D2B-41DC-AEF7-73D62B51543B}
inline constexpr IID controller3 = {
    0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
// {76ECEACB-0462-4D94-AC83-423A6793775E}
inline constexpr IID webview = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// {E562E4F0-D7FA-43AC-8D71-C05150499F00}
inline constexpr IID settings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
}  // namespace iid

}  // namespace qorvi::standin
