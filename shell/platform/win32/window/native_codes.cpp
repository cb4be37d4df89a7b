#include "platform/win32/window/native_codes.hpp"

namespace qorvi::win32 {

UINT hit_code(window::HitResult result) {
    switch (result) {
        case window::HitResult::Left:
            return HTLEFT;
        case window::HitResult::Right:
            return HTRIGHT;
        case window::HitResult::Top:
            return HTTOP;
        case window::HitResult::TopLeft:
            return HTTOPLEFT;
        case window::HitResult::TopRight:
            return HTTOPRIGHT;
        case window::HitResult::Bottom:
            return HTBOTTOM;
        case window::HitResult::BottomLeft:
            return HTBOTTOMLEFT;
        case window::HitResult::BottomRight:
            return HTBOTTOMRIGHT;
        case window::HitResult::Client:
            return HTCLIENT;
        case window::HitResult::Nowhere:
            return HTNOWHERE;
    }
    return HTNOWHERE;
}

LPCWSTR cursor_resource(window::ResizeCursor cursor) {
    switch (cursor) {
        case window::ResizeCursor::West:
        case window::ResizeCursor::East:
            return IDC_SIZEWE;
        case window::ResizeCursor::North:
        case window::ResizeCursor::South:
            return IDC_SIZENS;
        case window::ResizeCursor::NorthWest:
        case window::ResizeCursor::SouthEast:
            return IDC_SIZENWSE;
        case window::ResizeCursor::NorthEast:
        case window::ResizeCursor::SouthWest:
            return IDC_SIZENESW;
    }
    return IDC_ARROW;
}

}  // namespace qorvi::win32
