#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "media/media_session.hpp"
#include "platform/win32/web/community_frame.hpp"

namespace qorvi::win32 {

class Win32Window;

// The community frame's media session on Windows. The frame's document (media_frame_script.js)
// reports what the site set on the runtime's own navigator.mediaSession through its web messages,
// which the runtime raises on the frame's object alone: a message counts only from there, from a
// document of the community origin, and as the same state messages the Linux relay sends
// (media::parse_media_message). The window's taskbar thumbnail shows the session's buttons, and a
// click calls the site's handler in the frame. Never through the page's bridge.
class FrameMedia final : public CommunityFrameListener,
                         public std::enable_shared_from_this<FrameMedia> {
public:
    FrameMedia(std::string community_origin, std::weak_ptr<Win32Window> window);
    FrameMedia(const FrameMedia&) = delete;
    FrameMedia& operator=(const FrameMedia&) = delete;
    FrameMedia(FrameMedia&&) = delete;
    FrameMedia& operator=(FrameMedia&&) = delete;
    ~FrameMedia() override;

    // Clicks on the window's thumbnail buttons go to the site through `frame`.
    void connect(const std::shared_ptr<CommunityFrame>& frame);

    void navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& /*args*/) override {}
    // A new document in the frame: the old one's session is over.
    void content_loading(wv2::ICoreWebView2ContentLoadingEventArgs& /*args*/) override;
    void navigation_completed(wv2::ICoreWebView2NavigationCompletedEventArgs& /*args*/) override {}
    void message(wv2::ICoreWebView2WebMessageReceivedEventArgs& args) override;
    void gone() override;

private:
    void clicked(std::size_t button);
    void show() const;

    std::string origin_;
    std::weak_ptr<Win32Window> window_;
    std::weak_ptr<CommunityFrame> frame_;
    media::MediaSession session_;
};

}  // namespace qorvi::win32
