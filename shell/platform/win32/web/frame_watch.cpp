#include "platform/win32/web/frame_watch.hpp"

#include <utility>

#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"
#include "window/frame_error_view.hpp"

namespace qorvi::win32 {
namespace {

// The runtime's verdict on a finished navigation of the frame's document.
window::FrameEnding ending_of(wv2::ICoreWebView2NavigationCompletedEventArgs& args) {
    using window::FrameEnding;
    BOOL success = FALSE;
    if (FAILED(args.get_IsSuccess(&success)) || success != FALSE) {
        return FrameEnding::Answered;
    }
    int status = 0;
    if (SUCCEEDED(args.get_WebErrorStatus(&status)) &&
        status == wv2::web_error_operation_canceled) {
        return FrameEnding::Replaced;  // by the next navigation, a retry, or the site stopping it
    }
    // Any status code is the site's answer: its own error page, shown as it is.
    const auto second = ComPtr<wv2::ICoreWebView2NavigationCompletedEventArgs>::share(&args)
                            .query<wv2::ICoreWebView2NavigationCompletedEventArgs2>(
                                wv2::iid_navigation_completed_args2);
    int http = 0;
    if (second && SUCCEEDED(second->get_HttpStatusCode(&http)) && http != 0) {
        return FrameEnding::Answered;
    }
    // A runtime older than the status code cannot tell an error page from a failure but by the
    // error: an unknown one is taken for the site's page rather than reloaded over and over.
    if (!second && status == wv2::web_error_unknown) {
        return FrameEnding::Answered;
    }
    return FrameEnding::Failed;
}

}  // namespace

struct FrameWatch::NetworkContext {
    Win32Shell* shell;
    std::weak_ptr<FrameWatch> watch;
};

FrameWatch::FrameWatch(Win32Shell& shell, wv2::ICoreWebView2& view, std::string frame_address)
    : shell_(shell),
      view_(ComPtr<wv2::ICoreWebView2>::share(&view)),
      script_address_(std::move(frame_address)) {}

void FrameWatch::start() {
    // Asked from the loop: the system's network service may take its time to answer, and the
    // view is made inside the runtime's own callback. Without its word the frame still comes
    // back by the waits alone.
    shell_.post_to_ui_thread([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->watch_network();
        }
    });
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

void FrameWatch::navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    UINT64 id = 0;
    BOOL cancelled = FALSE;
    if (FAILED(args.get_NavigationId(&id)) ||
        (SUCCEEDED(args.get_Cancel(&cancelled)) && cancelled != FALSE)) {
        return;  // stopped before it began: the frame's document stays what it was
    }
    take(navigations_.started(id));
}

void FrameWatch::content_loading(wv2::ICoreWebView2ContentLoadingEventArgs& args) {
    UINT64 id = 0;
    BOOL error_page = FALSE;
    if (FAILED(args.get_NavigationId(&id)) || FAILED(args.get_IsErrorPage(&error_page))) {
        return;
    }
    take(navigations_.answer_began(id, error_page != FALSE));
}

void FrameWatch::navigation_completed(wv2::ICoreWebView2NavigationCompletedEventArgs& args) {
    UINT64 id = 0;
    if (FAILED(args.get_NavigationId(&id))) {
        return;
    }
    take(navigations_.completed(id, ending_of(args)));
}

void FrameWatch::gone() {
    navigations_.frame_gone();
    ++answer_wait_;
    ++retry_wait_;
}

void FrameWatch::take(window::FrameNavigations::Step step) {
    using Step = window::FrameNavigations::Step;
    switch (step) {
        case Step::None:
            return;
        case Step::WaitForAnswer:
            ++retry_wait_;
            wait_for_answer();
            return;
        case Step::StopWaiting:
        case Step::Answered:
            ++answer_wait_;
            ++retry_wait_;
            return;
        case Step::Failed: {
            ++answer_wait_;
            const unsigned number = ++retry_wait_;
            shell_.post_after(navigations_.failure_wait(), [weak = weak_from_this(), number] {
                const auto self = weak.lock();
                if (self && self->retry_wait_ == number) {
                    self->retry();
                }
            });
            return;
        }
    }
}

void FrameWatch::wait_for_answer() {
    const unsigned number = ++answer_wait_;
    shell_.post_after(window::FrameRecovery::answer_limit, [weak = weak_from_this(), number] {
        const auto self = weak.lock();
        if (self && self->answer_wait_ == number) {
            self->take(self->navigations_.answer_late());
        }
    });
}

void FrameWatch::retry() {
    if (!navigations_.retry_now()) {
        return;  // a load is under way, or the frame is live
    }
    ++retry_wait_;
    // From now on a load is under way, whatever else asks for a retry before the runtime starts
    // it. Should none start (the page has no frame yet), the wait for its answer runs out and the
    // frame is retried later.
    navigations_.retrying();
    wait_for_answer();
    view_->ExecuteScript(to_wide(window::reload_frame_script(script_address_)).c_str(), nullptr);
}

}  // namespace qorvi::win32
