#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

// What the community frame's own document does, as its frame object reports it.
class CommunityFrameListener {
public:
    CommunityFrameListener() = default;
    CommunityFrameListener(const CommunityFrameListener&) = delete;
    CommunityFrameListener& operator=(const CommunityFrameListener&) = delete;
    CommunityFrameListener(CommunityFrameListener&&) = delete;
    CommunityFrameListener& operator=(CommunityFrameListener&&) = delete;
    virtual ~CommunityFrameListener() = default;

    virtual void navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args) = 0;
    virtual void content_loading(wv2::ICoreWebView2ContentLoadingEventArgs& args) = 0;
    virtual void navigation_completed(wv2::ICoreWebView2NavigationCompletedEventArgs& args) = 0;
    virtual void message(wv2::ICoreWebView2WebMessageReceivedEventArgs& /*args*/) {}
    // The frame's element is gone, or the page that held it: its document with it.
    virtual void gone() = 0;
};

// The page's community frame, known by its own frame object. The view announces only the main
// document's direct child frames (ICoreWebView2_4::FrameCreated), and the main document is always
// the page, whose one frame is the community frame: the child that navigates to the frame's
// address is that frame, and every later navigation of it (a redirect, the site sending itself to
// its sign-in page) is its own. A nested frame's events never reach its frame object, and a fetch
// of the same address raises none of them. Without ICoreWebView2_4 and ICoreWebView2Frame2 the
// runtime tells a host nothing of one frame alone, and nothing is followed.
class CommunityFrame final : public std::enable_shared_from_this<CommunityFrame> {
public:
    // Follows `view`'s community frame for `listeners`; null when the runtime cannot.
    static std::shared_ptr<CommunityFrame> start(
        wv2::ICoreWebView2& view, std::wstring frame_address,
        std::vector<std::shared_ptr<CommunityFrameListener>> listeners);
    CommunityFrame(ComPtr<wv2::ICoreWebView2_4> view, std::wstring frame_address,
                   std::vector<std::shared_ptr<CommunityFrameListener>> listeners);
    CommunityFrame(const CommunityFrame&) = delete;
    CommunityFrame& operator=(const CommunityFrame&) = delete;
    CommunityFrame(CommunityFrame&&) = delete;
    CommunityFrame& operator=(CommunityFrame&&) = delete;
    ~CommunityFrame();

    // Hands the community frame's document a web message; false when there is no such frame or
    // the runtime refused it.
    bool post_json(const std::wstring& json) const;

private:
    struct Child;

    bool connect();
    void created(wv2::ICoreWebView2FrameCreatedEventArgs& args);
    // The child a handler was registered for, while it is there.
    Child* find(unsigned id);
    void starting(unsigned id, wv2::ICoreWebView2NavigationStartingEventArgs& args);
    void destroyed(unsigned id);
    [[nodiscard]] bool is_community(unsigned id) const { return id != 0 && id == community_; }

    ComPtr<wv2::ICoreWebView2_4> view_;
    std::wstring frame_address_;
    std::vector<std::shared_ptr<CommunityFrameListener>> listeners_;
    std::vector<std::unique_ptr<Child>> children_;
    unsigned community_ = 0;  // the child that is the community frame, 0 for none
    unsigned next_child_ = 0;
    wv2::EventRegistrationToken created_{};
    bool connected_ = false;
};

}  // namespace qorvi::win32
