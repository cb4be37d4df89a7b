#include "platform/win32/web/frame_watch.hpp"

#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"
#include "window/frame_error_view.hpp"

namespace qorvi::win32 {
namespace {

// The runtime's verdict on a finished navigation of the frame's document.
enum class Ending { Answered, Failed, Replaced };

Ending ending_of(wv2::ICoreWebView2NavigationCompletedEventArgs& args) {
    BOOL success = FALSE;
    if (FAILED(args.get_IsSuccess(&success)) || success != FALSE) {
        return Ending::Answered;
    }
    int status = 0;
    if (SUCCEEDED(args.get_WebErrorStatus(&status)) &&
        status == wv2::web_error_operation_canceled) {
        return Ending::Replaced;  // by a retry, a reload or the page: that one is followed itself
    }
    // Any status code is the site's answer: its own error page, shown as it is.
    const auto second = ComPtr<wv2::ICoreWebView2NavigationCompletedEventArgs>::share(&args)
                            .query<wv2::ICoreWebView2NavigationCompletedEventArgs2>(
                                wv2::iid_navigation_completed_args2);
    int http = 0;
    if (second && SUCCEEDED(second->get_HttpStatusCode(&http)) && http != 0) {
        return Ending::Answered;
    }
    // A runtime older than the status code cannot tell an error page from a failure but by the
    // error: an unknown one is taken for the site's page rather than reloaded over and over.
    if (!second && status == wv2::web_error_unknown) {
        return Ending::Answered;
    }
    return Ending::Failed;
}

}  // namespace

struct FrameWatch::NetworkContext {
    Win32Shell* shell;
    std::weak_ptr<FrameWatch> watch;
};

FrameWatch::FrameWatch(Win32Shell& shell, wv2::ICoreWebView2& view,
                       const std::string& frame_address)
    : shell_(shell),
      view_(ComPtr<wv2::ICoreWebView2>::share(&view)),
      frame_address_(to_wide(frame_address)),
      script_address_(frame_address) {}

std::shared_ptr<FrameWatch> FrameWatch::start(Win32Shell& shell, wv2::ICoreWebView2& view) {
    const std::string frame_address =
        window::community_frame_address(shell.context().community_url);
    auto watch = std::make_shared<FrameWatch>(shell, view, frame_address);
    if (frame_address.empty() || !watch->connect()) {
        return nullptr;
    }
    return watch;
}

bool FrameWatch::connect() {
    const std::weak_ptr<FrameWatch> weak = weak_from_this();
    const auto starting = make_com<NavigationStarting>([weak](wv2::ICoreWebView2&, auto& args) {
        if (const auto self = weak.lock()) {
            self->started(args);
        }
    });
    const auto completed = make_com<NavigationCompleted>([weak](wv2::ICoreWebView2&, auto& args) {
        if (const auto self = weak.lock()) {
            self->completed(args);
        }
    });
    if (FAILED(view_->add_FrameNavigationStarting(starting.get(), &starting_))) {
        return false;
    }
    if (FAILED(view_->add_FrameNavigationCompleted(completed.get(), &completed_))) {
        view_->remove_FrameNavigationStarting(starting_);
        return false;
    }
    connected_ = true;
    // Asked from the loop: the system's network service may take its time to answer, and the
    // view is made inside the runtime's own callback. Without its word the frame still comes
    // back by the waits alone.
    shell_.post_to_ui_thread([weak] {
        if (const auto self = weak.lock()) {
            self->watch_network();
        }
    });
    return true;
}

void FrameWatch::watch_network() {
    network_context_ = std::make_unique<NetworkContext>(NetworkContext{&shell_, weak_from_this()});
    if (NotifyIpInterfaceChange(AF_UNSPEC, &FrameWatch::on_interface_change, network_context_.get(),
                                FALSE, &network_) != NO_ERROR) {
        network_ = nullptr;
    }
}

FrameWatch::~FrameWatch() {
    if (network_ != nullptr) {
        // Returns once a notification running meanwhile has ended.
        CancelMibChangeNotify2(network_);
    }
    if (connected_) {
        view_->remove_FrameNavigationStarting(starting_);
        view_->remove_FrameNavigationCompleted(completed_);
    }
}

// On a thread of the system's: only hands the news to the UI thread.
void WINAPI FrameWatch::on_interface_change(void* context, MIB_IPINTERFACE_ROW* /*row*/,
                                            MIB_NOTIFICATION_TYPE kind) {
    if (context == nullptr || kind == MibInitialNotification || kind == MibDeleteInstance) {
        return;  // an interface gone brings no site back
    }
    const auto* network = static_cast<const NetworkContext*>(context);
    network->shell->post_to_ui_thread([watch = network->watch] {
        if (const auto self = watch.lock()) {
            self->retry();
        }
    });
}

void FrameWatch::started(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    const TaskText uri(raw);
    UINT64 id = 0;
    if (FAILED(got) || !uri || frame_address_ != uri.get() || FAILED(args.get_NavigationId(&id))) {
        return;
    }
    BOOL cancelled = FALSE;
    if (SUCCEEDED(args.get_Cancel(&cancelled)) && cancelled != FALSE) {
        return;
    }
    navigation_ = id;
    late_ = false;
    ++retry_wait_;
    recovery_.load_started();
    wait_for_answer();
}

void FrameWatch::completed(wv2::ICoreWebView2NavigationCompletedEventArgs& args) {
    UINT64 id = 0;
    if (!navigation_ || FAILED(args.get_NavigationId(&id)) || id != *navigation_) {
        return;  // another frame's, or a navigation of this one already replaced
    }
    navigation_.reset();
    switch (ending_of(args)) {
        case Ending::Answered:
            answered();
            return;
        case Ending::Replaced:
            // Should nothing replace it after all, the wait for its answer runs out.
            return;
        case Ending::Failed:
            if (!late_) {  // else the retry is set already
                fail();
            }
            return;
    }
}

void FrameWatch::wait_for_answer() {
    const unsigned number = ++answer_wait_;
    shell_.post_after(window::FrameRecovery::answer_limit, [weak = weak_from_this(), number] {
        const auto self = weak.lock();
        if (self && self->answer_wait_ == number) {
            self->late_ = true;
            self->fail();
        }
    });
}

void FrameWatch::fail() {
    ++answer_wait_;
    const unsigned number = ++retry_wait_;
    shell_.post_after(recovery_.failed(), [weak = weak_from_this(), number] {
        const auto self = weak.lock();
        if (self && self->retry_wait_ == number) {
            self->retry();
        }
    });
}

void FrameWatch::answered() {
    ++answer_wait_;
    ++retry_wait_;
    late_ = false;
    recovery_.answered();
}

void FrameWatch::retry() {
    if (!recovery_.retry_now()) {
        return;  // a load is under way, or the frame is live
    }
    ++retry_wait_;
    // From now on a load is under way, whatever else asks for a retry before the runtime starts
    // it. Should none start (the page has no frame yet), the wait for its answer runs out and the
    // frame is retried later.
    recovery_.load_started();
    navigation_.reset();  // whatever of the last load is still to come is replaced now
    late_ = false;
    wait_for_answer();
    view_->ExecuteScript(to_wide(window::reload_frame_script(script_address_)).c_str(), nullptr);
}

}  // namespace qorvi::win32
