#pragma once
// Keeps a late X error about the program's own, already destroyed window
// from ending the program.
//
// SDL 2.26 wakes its event wait by sending an event to the window over a
// second X connection of its own. When the window's close request arrives
// during such a wait, SDL sends that wake-up just before the program
// destroys the window; the X server sometimes handles the destroy first and
// answers the wake-up with BadWindow. The error is read when SDL closes the
// second connection at exit, and Xlib's default handler then ends the
// process with status 1 after printing "X Error of failed request:
// BadWindow". Only that error, for windows the program has destroyed, is
// let pass; every other X error goes to the handler that was there before.

namespace slingshot {

class XErrorFilter {
public:
    // Installs the filter; it must come before SDL opens its connections,
    // so that SDL, which puts back at exit the handler it found, puts back
    // this one.
    XErrorFilter();
    // Puts back the handler that was there before.
    ~XErrorFilter();
    XErrorFilter(const XErrorFilter&) = delete;
    XErrorFilter& operator=(const XErrorFilter&) = delete;

    // The X window is about to be destroyed: BadWindow for it is expected.
    static void window_destroyed(unsigned long x_window);
};

} // namespace slingshot
