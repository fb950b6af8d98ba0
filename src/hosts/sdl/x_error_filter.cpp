#include "hosts/sdl/x_error_filter.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace slingshot {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler previous_handler = nullptr;
// A program has one window; a few places leave room for more without
// allocating inside Xlib's callback.
std::array<unsigned long, 8> destroyed_windows{};
std::size_t destroyed_count = 0;

int filter_errors(Display* display, XErrorEvent* error) {
    const auto end = destroyed_windows.begin() + static_cast<std::ptrdiff_t>(destroyed_count);
    if (error->error_code == BadWindow && std::find(destroyed_windows.begin(), end, error->resourceid) != end) {
        return 0;
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

} // namespace

XErrorFilter::XErrorFilter() {
    destroyed_count = 0;
    previous_handler = XSetErrorHandler(filter_errors);
}

XErrorFilter::~XErrorFilter() {
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
    destroyed_count = 0;
}

void XErrorFilter::window_destroyed(unsigned long x_window) {
    if (x_window == 0) return;
    if (destroyed_count < destroyed_windows.size()) {
        destroyed_windows[destroyed_count++] = x_window;
    } else {
        // Keep the newest: a late error can only be about a recent window.
        std::rotate(destroyed_windows.begin(), destroyed_windows.begin() + 1, destroyed_windows.end());
        destroyed_windows.back() = x_window;
    }
}

} // namespace slingshot
