#include "platform/win32/window/thumbnail_toolbar.hpp"

#include <cstdint>
#include <cwchar>
#include <span>
#include <string>
#include <vector>

#include "app/embedded_images.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/window/icon_image.hpp"
#include "store/asset_table.hpp"

namespace qorvi::win32 {

namespace embedded {
// Generated at build time by tools/icons/thumbnail_glyphs.py.
extern const unsigned thumbnail_glyph_sizes[];
extern const std::size_t thumbnail_glyph_size_count;
extern const unsigned char thumbnail_glyph_brotli[];
extern const std::size_t thumbnail_glyph_brotli_size;
extern const std::size_t thumbnail_glyph_pixel_bytes;
}  // namespace embedded

namespace {

// THUMBBUTTON ids: the buttons' positions from 1, so that no id is 0.
constexpr UINT first_button_id = 1;

// The glyph as drawn for the smallest size not below `wanted`, or the largest drawn; no pixels
// when the stream does not decode.
app::RgbaImage glyph_image(const store::Bytes& all, media::ThumbnailGlyph glyph, int wanted) {
    const std::size_t count = embedded::thumbnail_glyph_size_count;
    std::size_t chosen = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<int>(embedded::thumbnail_glyph_sizes[i]) >= wanted) {
            chosen = i;
            break;
        }
    }
    // Glyph by glyph, each at every size in turn.
    std::size_t per_glyph = 0;
    std::size_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bytes = std::size_t{embedded::thumbnail_glyph_sizes[i]} *
                                  embedded::thumbnail_glyph_sizes[i] * 4;
        per_glyph += bytes;
        before += i < chosen ? bytes : 0;
    }
    const std::size_t offset = static_cast<std::size_t>(glyph) * per_glyph + before;
    const std::uint32_t side = embedded::thumbnail_glyph_sizes[chosen];
    const std::size_t size = std::size_t{side} * side * 4;
    if (all.size() < offset + size) {
        return {};
    }
    const auto begin = all.begin() + static_cast<std::ptrdiff_t>(offset);
    return {side, side,
            std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(size))};
}

}  // namespace

void ThumbnailToolbar::button_created() {
    button_ = true;
    added_ = false;
    apply();
}

void ThumbnailToolbar::button_gone() {
    button_ = false;
    added_ = false;
}

void ThumbnailToolbar::show(const std::optional<media::ThumbnailButtons>& buttons) {
    buttons_ = buttons;
    apply();
}

bool ThumbnailToolbar::command(WPARAM wparam) const {
    if (HIWORD(wparam) != THBN_CLICKED) {
        return false;
    }
    if (!added_ || !buttons_) {
        return true;  // no button of ours on the taskbar to be clicked: not the taskbar's word
    }
    const UINT id = LOWORD(wparam);
    if (id < first_button_id || id >= first_button_id + media::thumbnail_button_count) {
        return false;
    }
    if (click_) {
        click_(id - first_button_id);
    }
    return true;
}

bool ThumbnailToolbar::taskbar() {
    if (taskbar_) {
        return true;
    }
    ComPtr<ITaskbarList3> made;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(made.put()))) ||
        !made || FAILED(made->HrInit())) {
        return false;  // asked again the next time the taskbar makes the button
    }
    taskbar_ = std::move(made);
    return true;
}

HICON ThumbnailToolbar::icon(media::ThumbnailGlyph glyph) {
    // The system's small icon size where the window is.
    const int size = GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForWindow(window_));
    if (size != icon_size_) {
        for (auto& each : icons_) {
            each.reset();
        }
        icon_size_ = size;
    }
    auto& slot = icons_.at(static_cast<std::size_t>(glyph));
    if (!slot && !pixels_) {
        pixels_ = store::brotli_decode(
            std::span<const std::uint8_t>(&embedded::thumbnail_glyph_brotli[0],
                                          embedded::thumbnail_glyph_brotli_size),
            embedded::thumbnail_glyph_pixel_bytes);
    }
    if (!slot && pixels_) {
        if (auto made = icon_from(glyph_image(*pixels_, glyph, size))) {
            slot = std::move(made).value();
        }
    }
    return slot.get();
}

void ThumbnailToolbar::apply() {
    if (!button_ || (!buttons_ && !added_) || !taskbar()) {
        return;  // nothing to put on the taskbar, or nowhere yet
    }
    std::array<THUMBBUTTON, media::thumbnail_button_count> native{};
    for (std::size_t i = 0; i < native.size(); ++i) {
        THUMBBUTTON& button = native.at(i);
        button.iId = first_button_id + static_cast<UINT>(i);
        if (!buttons_) {
            button.dwMask = THB_FLAGS;
            button.dwFlags = THBF_HIDDEN;  // no session: what was added is only hidden
            continue;
        }
        const media::ThumbnailButton& shown = buttons_->at(i);
        button.dwMask = THB_ICON | THB_TOOLTIP | THB_FLAGS;
        button.hIcon = icon(shown.glyph);
        const std::wstring tip = to_wide(std::string(shown.tip));
        std::wcsncpy(&button.szTip[0], tip.c_str(), std::size(button.szTip) - 1);
        button.dwFlags = shown.enabled ? THBF_ENABLED : THBF_DISABLED;
    }
    if (added_) {
        taskbar_->ThumbBarUpdateButtons(window_, static_cast<UINT>(native.size()), native.data());
        return;
    }
    added_ = SUCCEEDED(
        taskbar_->ThumbBarAddButtons(window_, static_cast<UINT>(native.size()), native.data()));
}

}  // namespace qorvi::win32
