// Waits for the program's start-up failure box, reports what it shows and presses its OK button,
// so that a test can run the program where it cannot start without the box holding it forever.
//
//   failure_notice_watch <seconds>
//
// Prints "text=...", "owner=none|some", "icon=error|other" (UTF-8), then ends with 0; ends with 1
// when no such box appears in time.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/failure_notice.hpp"
#include "platform/win32/wide_text.hpp"

namespace {

struct Contents {
    std::wstring text;
    bool error_icon = false;
};

BOOL CALLBACK read_child(HWND child, LPARAM found) {
    auto& contents = *reinterpret_cast<Contents*>(found);
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (lstrcmpiW(kind, L"Static") != 0) {
        return TRUE;
    }
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        const auto shown = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        contents.error_icon = shown != nullptr && shown == LoadIconW(nullptr, IDI_ERROR);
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
        if (box == nullptr) {
            Sleep(100);
            continue;
        }
        Contents contents;
        EnumChildWindows(box, &read_child, reinterpret_cast<LPARAM>(&contents));
        print_line("text=" + qorvi::win32::to_utf8(contents.text));
        print_line(std::string("owner=") + (GetWindow(box, GW_OWNER) == nullptr ? "none" : "some"));
        print_line(std::string("icon=") + (contents.error_icon ? "error" : "other"));
        std::fflush(stdout);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        return 0;
    }
    return 1;
}
