#include "platform/win32/web/frame_media.hpp"

#include <utility>
#include <variant>

#include "common/address.hpp"
#include "media/media_scripts.hpp"
#include "media/thumbnail_buttons.hpp"
#include "platform/win32/support/task_text.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/window/win32_window.hpp"

namespace qorvi::win32 {

FrameMedia::FrameMedia(std::string community_origin, std::weak_ptr<Win32Window> window)
    : origin_(std::move(community_origin)), window_(std::move(window)) {}

FrameMedia::~FrameMedia() {
    // A view made again after its browser's exit brings a session of its own; until then none.
    // (The toolbar's click goes nowhere once this is gone: it holds this weakly.)
    if (session_.active()) {
        session_.reset();
        show();
    }
}

void FrameMedia::connect(const std::shared_ptr<CommunityFrame>& frame) {
    frame_ = frame;
    if (const auto window = window_.lock()) {
        window->thumbnail_toolbar().on_click([weak = weak_from_this()](std::size_t button) {
            if (const auto self = weak.lock()) {
                self->clicked(button);
            }
        });
    }
}

void FrameMedia::content_loading(wv2::ICoreWebView2ContentLoadingEventArgs& /*args*/) {
    gone();
}

void FrameMedia::gone() {
    if (session_.active()) {
        session_.reset();
        show();
    }
}

void FrameMedia::message(wv2::ICoreWebView2WebMessageReceivedEventArgs& args) {
    LPWSTR raw_source = nullptr;
    const HRESULT got_source = args.get_Source(&raw_source);
    const auto source = text_of(got_source, raw_source);
    if (!source || origin_of(*source) != origin_) {
        return;  // the frame has left the community site (a sign-in provider, say)
    }
    LPWSTR raw_json = nullptr;
    const HRESULT got_json = args.get_WebMessageAsJson(&raw_json);
    const auto json = text_of(got_json, raw_json);
    if (!json) {
        return;
    }
    auto parsed = media::parse_media_message(*json);
    if (!parsed) {
        return;  // a message of the site's own, or a malformed one: nothing for the taskbar
    }
    if (auto* state = std::get_if<media::StateMessage>(&parsed.value())) {
        if (session_.update(std::move(state->state))) {
            show();
        }
    }
}

void FrameMedia::clicked(std::size_t button) {
    const auto command = media::thumbnail_command(session_.state(), button);
    const auto action = command ? session_.resolve(*command) : std::nullopt;
    const auto frame = frame_.lock();
    if (action && frame) {
        // A frame gone meanwhile, or a runtime that refuses: the click does nothing.
        static_cast<void>(frame->post_json(to_wide(media::media_command_message(*action))));
    }
}

void FrameMedia::show() const {
    if (const auto window = window_.lock()) {
        window->thumbnail_toolbar().show(media::thumbnail_buttons(session_.state()));
    }
}

}  // namespace qorvi::win32
