// Waits for the program's start-up failure box, reports what it shows and presses its OK button,
// so that a test can run the program where it cannot start without the box holding it forever.
//
//   failure_notice_watch <seconds>
//
// Prints "text=...", "owner=none|some", "icon=error|warning|information|question|other|none"
// (UTF-8), then ends with 0; ends with 1
// when no such box appears in time.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/app/failure_notice.hpp"
#include "platform/win32/support/wide_text.hpp"

namespace {

struct Contents {
    std::wstring text;
    std::string icon = "none";
};

// The pixels of a square of the screen's device context, as 32-bit values.
std::vector<std::uint32_t> pixels(HDC from, POINT at, int side) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = side;
    format.bmiHeader.biHeight = -side;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(from, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(from);
    HGDIOBJ old = SelectObject(memory, image);
    BitBlt(memory, 0, 0, side, side, from, at.x, at.y, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> out(first, first + static_cast<std::size_t>(side) * side);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(image);
    return out;
}

// An icon belongs to the process that loaded it, so the box's own cannot be read from here: what
// it shows on the screen is compared with each system icon drawn on the same background.
std::string icon_shown(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    const int side = place.right - place.left;
    if (side <= 0 || side != place.bottom - place.top) {
        return "other";
    }
    const RECT area{0, 0, side, side};
    // The box is another process's window: its pixels are read from the screen.
    HDC screen = GetDC(nullptr);
    const auto shown = pixels(screen, {place.left, place.top}, side);
    const struct {
        const wchar_t* id;
        const char* name;
    } known[] = {{IDI_ERROR, "error"},
                 {IDI_WARNING, "warning"},
                 {IDI_INFORMATION, "information"},
                 {IDI_QUESTION, "question"}};
    std::string found = "other";
    for (const auto& each : known) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, side, side);
        HGDIOBJ old = SelectObject(memory, canvas);
        HBRUSH background = CreateSolidBrush(GetPixel(screen, place.left, place.top));
        FillRect(memory, &area, background);
        DeleteObject(background);
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, each.id), side, side, 0, nullptr, DI_NORMAL);
        if (pixels(memory, {0, 0}, side) == shown) {
            found = each.name;
        }
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return found;
}

BOOL CALLBACK read_child(HWND child, LPARAM found) {
    auto& contents = *reinterpret_cast<Contents*>(found);
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (lstrcmpiW(kind, L"Static") != 0) {
        return TRUE;
    }
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        contents.icon = icon_shown(child);
        return TRUE;
    }
    const int length = GetWindowTextLengthW(child);
    if (length > 0 && contents.text.empty()) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), length + 1)));
        contents.text = text;
    }
    return TRUE;
}

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::wstring title = qorvi::win32::to_wide(qorvi::win32::failure_notice_title);
    for (int waited = 0; waited < seconds * 10; ++waited) {
        HWND box = FindWindowW(L"#32770", title.c_str());
        // Read once it shows: before that its controls may not hold their text and icon yet.
        if (box == nullptr || IsWindowVisible(box) == FALSE) {
            Sleep(100);
            continue;
        }
        // Drawn a moment after it shows.
        Sleep(500);
        Contents contents;
        EnumChildWindows(box, &read_child, reinterpret_cast<LPARAM>(&contents));
        print_line("text=" + qorvi::win32::to_utf8(contents.text));
        print_line(std::string("owner=") + (GetWindow(box, GW_OWNER) == nullptr ? "none" : "some"));
        print_line("icon=" + contents.icon);
        std::fflush(stdout);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        return 0;
    }
    return 1;
}
