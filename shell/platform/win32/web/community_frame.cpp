#include "platform/win32/web/community_frame.hpp"

#include <algorithm>

#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/task_text.hpp"

namespace qorvi::win32 {

// One direct child frame of the page, with what the program registered on it.
struct CommunityFrame::Child {
    unsigned id = 0;
    ComPtr<wv2::ICoreWebView2Frame2> frame;
    wv2::EventRegistrationToken starting{};
    wv2::EventRegistrationToken loading{};
    wv2::EventRegistrationToken completed{};
    wv2::EventRegistrationToken message{};
    wv2::EventRegistrationToken destroyed{};
    int registered = 0;  // how many of the above, in that order, are in place

    // Takes back what is in place; a destroyed frame refuses every call, so it is not asked.
    void unregister() {
        if (registered > 4) {
            frame->remove_Destroyed(destroyed);
        }
        if (registered > 3) {
            frame->remove_WebMessageReceived(message);
        }
        if (registered > 2) {
            frame->remove_NavigationCompleted(completed);
        }
        if (registered > 1) {
            frame->remove_ContentLoading(loading);
        }
        if (registered > 0) {
            frame->remove_NavigationStarting(starting);
        }
        registered = 0;
    }
};

std::shared_ptr<CommunityFrame> CommunityFrame::start(
    wv2::ICoreWebView2& view, std::wstring frame_address,
    std::vector<std::shared_ptr<CommunityFrameListener>> listeners) {
    auto latest =
        ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_4>(wv2::iid_webview4);
    if (!latest || frame_address.empty()) {
        return nullptr;
    }
    auto frame = std::make_shared<CommunityFrame>(std::move(latest), std::move(frame_address),
                                                  std::move(listeners));
    if (!frame->connect()) {
        return nullptr;
    }
    return frame;
}

CommunityFrame::CommunityFrame(ComPtr<wv2::ICoreWebView2_4> view, std::wstring frame_address,
                               std::vector<std::shared_ptr<CommunityFrameListener>> listeners)
    : view_(std::move(view)),
      frame_address_(std::move(frame_address)),
      listeners_(std::move(listeners)) {}

CommunityFrame::~CommunityFrame() {
    for (const auto& child : children_) {
        child->unregister();
    }
    if (connected_) {
        view_->remove_FrameCreated(created_);
    }
}

bool CommunityFrame::connect() {
    const auto handler = make_com<FrameCreated>(
        [weak = weak_from_this()](wv2::ICoreWebView2&,
                                  wv2::ICoreWebView2FrameCreatedEventArgs& args) {
            if (const auto self = weak.lock()) {
                self->created(args);
            }
        });
    connected_ = SUCCEEDED(view_->add_FrameCreated(handler.get(), &created_));
    return connected_;
}

void CommunityFrame::created(wv2::ICoreWebView2FrameCreatedEventArgs& args) {
    ComPtr<wv2::ICoreWebView2Frame> given;
    if (FAILED(args.get_Frame(given.put())) || !given) {
        return;
    }
    auto child = std::make_unique<Child>();
    child->id = ++next_child_;
    child->frame = given.query<wv2::ICoreWebView2Frame2>(wv2::iid_frame2);
    if (!child->frame) {
        return;  // a runtime without the frame's own events
    }
    const std::weak_ptr<CommunityFrame> weak = weak_from_this();
    const unsigned id = child->id;
    // Each event reaches the listeners only from the community frame, and only while this
    // follows it.
    const auto forward = [weak, id](auto deliver) {
        const auto self = weak.lock();
        if (self && self->is_community(id)) {
            for (const auto& listener : self->listeners_) {
                deliver(*listener);
            }
        }
    };
    const auto starting = make_com<FrameNavigationStarting>(
        [weak, id](wv2::ICoreWebView2Frame&, wv2::ICoreWebView2NavigationStartingEventArgs& args) {
            if (const auto self = weak.lock()) {
                self->starting(id, args);
            }
        });
    const auto loading = make_com<FrameContentLoading>(
        [forward](wv2::ICoreWebView2Frame&, wv2::ICoreWebView2ContentLoadingEventArgs& args) {
            forward([&](CommunityFrameListener& listener) { listener.content_loading(args); });
        });
    const auto completed = make_com<FrameNavigationCompleted>(
        [forward](wv2::ICoreWebView2Frame&, wv2::ICoreWebView2NavigationCompletedEventArgs& args) {
            forward([&](CommunityFrameListener& listener) { listener.navigation_completed(args); });
        });
    const auto message = make_com<FrameMessageReceived>(
        [forward](wv2::ICoreWebView2Frame&, wv2::ICoreWebView2WebMessageReceivedEventArgs& args) {
            forward([&](CommunityFrameListener& listener) { listener.message(args); });
        });
    const auto destroyed = make_com<FrameDestroyed>([weak, id](wv2::ICoreWebView2Frame&) {
        if (const auto self = weak.lock()) {
            self->destroyed(id);
        }
    });
    Child& made = *child;
    const auto connect_all = [&] {
        if (FAILED(made.frame->add_NavigationStarting(starting.get(), &made.starting))) {
            return false;
        }
        made.registered = 1;
        if (FAILED(made.frame->add_ContentLoading(loading.get(), &made.loading))) {
            return false;
        }
        made.registered = 2;
        if (FAILED(made.frame->add_NavigationCompleted(completed.get(), &made.completed))) {
            return false;
        }
        made.registered = 3;
        if (FAILED(made.frame->add_WebMessageReceived(message.get(), &made.message))) {
            return false;
        }
        made.registered = 4;
        if (FAILED(made.frame->add_Destroyed(destroyed.get(), &made.destroyed))) {
            return false;
        }
        made.registered = 5;
        return true;
    };
    if (!connect_all()) {
        made.unregister();
        return;
    }
    children_.push_back(std::move(child));
}

CommunityFrame::Child* CommunityFrame::find(unsigned id) {
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [id](const auto& child) { return child->id == id; });
    return found == children_.end() ? nullptr : found->get();
}

void CommunityFrame::starting(unsigned id, wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    if (find(id) == nullptr) {
        return;
    }
    if (!is_community(id)) {
        // The page's frame becomes the community frame when it sets out for the frame's address;
        // the origin rule, which runs first, may have stopped it.
        LPWSTR raw = nullptr;
        const HRESULT got = args.get_Uri(&raw);
        const TaskText uri(raw);
        BOOL cancelled = FALSE;
        if (FAILED(got) || !uri || frame_address_ != uri.get() ||
            FAILED(args.get_Cancel(&cancelled)) || cancelled != FALSE) {
            return;
        }
        if (community_ != 0) {
            // Another frame took its place: whatever the old one was doing is no more.
            for (const auto& listener : listeners_) {
                listener->gone();
            }
        }
        community_ = id;
    }
    for (const auto& listener : listeners_) {
        listener->navigation_starting(args);
    }
}

void CommunityFrame::destroyed(unsigned id) {
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [id](const auto& child) { return child->id == id; });
    if (found == children_.end()) {
        return;
    }
    (*found)->registered = 0;  // the runtime has let go of its handlers with the frame
    children_.erase(found);
    if (is_community(id)) {
        community_ = 0;
        for (const auto& listener : listeners_) {
            listener->gone();
        }
    }
}

bool CommunityFrame::post_json(const std::wstring& json) const {
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [this](const auto& child) { return is_community(child->id); });
    return found != children_.end() &&
           SUCCEEDED((*found)->frame->PostWebMessageAsJson(json.c_str()));
}

}  // namespace qorvi::win32
