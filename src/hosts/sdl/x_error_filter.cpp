#include "hosts/sdl/x_error_filter.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "words/words.hpp"

namespace slingshot {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);

ErrorHandler previous_handler = nullptr;
IoErrorHandler previous_io_handler = nullptr;

int filter_errors(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

// Xlib ends the process when this returns, and would then run the exit
// handlers, which close SDL's other connection and come here again; so it
// ends the process itself, once.
int connection_lost(Display* display) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        const char* name = display ? DisplayString(display) : nullptr;
        const std::string known = name && *name ? std::string(name) : say(Words::window_x_unknown_display);
        const std::string line = "slingshot: " + say(Words::window_x_lost, {{"display", known}}) + "\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    }
    ::_exit(1);
}

} // namespace

XErrorFilter::XErrorFilter() {
    previous_handler = XSetErrorHandler(filter_errors);
    previous_io_handler = XSetIOErrorHandler(connection_lost);
}

XErrorFilter::~XErrorFilter() {
    XSetErrorHandler(previous_handler);
    XSetIOErrorHandler(previous_io_handler);
    previous_handler = nullptr;
    previous_io_handler = nullptr;
}

} // namespace slingshot
