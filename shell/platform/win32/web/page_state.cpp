#include "platform/win32/web/page_state.hpp"

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/web_view_requests.hpp"

namespace qorvi::win32 {

void PageState::load_start(wv2::ICoreWebView2& view) {
    own_load = start;
    if (const auto held = requests.expect_document(to_utf8(start))) {
        answer_held(*this, *held, PageAnswer::Page);
    }
    view.Navigate(start.c_str());
}

void set_view_visible(PageState& state, bool visible) {
    state.wants_visible = visible;
    if (state.controller && (visible || state.painted)) {
        state.controller->put_IsVisible(visible ? TRUE : FALSE);
    }
}

}  // namespace qorvi::win32
