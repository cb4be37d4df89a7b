// Tells when a program's window first shows the test site's content on screen, whatever the
// program: polls one line of the window's pixels as the screen shows them and prints the moment
// (CLOCK_MONOTONIC, seconds) at which a good part of that line turned to the strong colours of the
// site's playlist cards, which the site's own script builds. The site's own report of its first
// frame comes from its animation frames, which WebKit runs at half rate in a cross-origin frame
// the user has not touched yet; what the screen shows is the same for every contender.
//   screen_probe PID Y X_FROM X_TO
// PID's window (by _NET_WM_PID among the window manager's clients); Y and the X range in the
// window's own pixels. Ends 0 once seen, 1 after 60 s without, 2 on bad arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
struct XFreer {
    void operator()(unsigned char* data) const { XFree(data); }
};
using XData = std::unique_ptr<unsigned char, XFreer>;

// A window that went away between two requests is no error here.
int ignore_errors(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &raw) != Success) {
        return std::nullopt;
    }
    const XData data(raw);
    if (type != XA_CARDINAL || format != 32 || count != 1) {
        return std::nullopt;
    }
    unsigned long value = 0;
    std::copy_n(data.get(), sizeof value, reinterpret_cast<unsigned char*>(&value));
    return value;
}

std::optional<Window> window_of(Display* display, unsigned long pid) {
    const Window root = DefaultRootWindow(display);
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, root, clients, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &raw) != Success) {
        return std::nullopt;
    }
    const XData data(raw);
    if (type != XA_WINDOW || format != 32) {
        return std::nullopt;
    }
    for (unsigned long i = 0; i < count; ++i) {
        Window window = 0;
        std::copy_n(data.get() + i * sizeof window, sizeof window,
                    reinterpret_cast<unsigned char*>(&window));
        if (cardinal_property(display, window, pid_atom) == pid) {
            return window;
        }
    }
    return std::nullopt;
}

// Whether a third of the line shows strong colours (the cards cover some nine tenths of it): the
// cards' gradients, not the site's dark background, a blank white or black page, or a grey title
// bar.
bool shows_cards(Display* display, Window window, int y, int from, int to) {
    const Window root = DefaultRootWindow(display);
    int x = 0;
    int top = 0;
    Window child = 0;
    if (XTranslateCoordinates(display, window, root, from, y, &x, &top, &child) == False) {
        return false;
    }
    const std::unique_ptr<XImage, ImageDestroyer> line(
        XGetImage(display, root, x, top, static_cast<unsigned>(to - from), 1, AllPlanes, ZPixmap));
    if (!line) {
        return false;
    }
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        if (mask == 0) {
            return 0UL;
        }
        while ((mask & 1U) == 0) {
            mask >>= 1U;
            pixel >>= 1U;
        }
        return pixel & mask;
    };
    int strong = 0;
    for (int i = 0; i < to - from; ++i) {
        const unsigned long pixel = XGetPixel(line.get(), i, 0);
        const unsigned long r = channel(pixel, line->red_mask);
        const unsigned long g = channel(pixel, line->green_mask);
        const unsigned long b = channel(pixel, line->blue_mask);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 60) {
            ++strong;
        }
    }
    return strong * 3 > to - from;
}

std::optional<long> number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 ? std::optional<long>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: screen_probe PID Y X_FROM X_TO\n";
        return 2;
    }
    const auto pid = number(argv[1]);
    const auto y = number(argv[2]);
    const auto from = number(argv[3]);
    const auto to = number(argv[4]);
    if (!pid || !y || !from || !to || *to <= *from) {
        std::cerr << "screen_probe: bad arguments\n";
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::cerr << "screen_probe: no display\n";
        return 2;
    }
    XSetErrorHandler(&ignore_errors);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<Window> window;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!window) {
            window = window_of(display.get(), static_cast<unsigned long>(*pid));
        }
        if (window && shows_cards(display.get(), *window, static_cast<int>(*y),
                                  static_cast<int>(*from), static_cast<int>(*to))) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::cout << std::fixed << std::setprecision(6)
                      << static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9
                      << '\n';
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 1;
}
