#pragma once
// What the program does with X's errors, in place of Xlib's default
// handlers, which print a raw error and end the process.
//
// BadWindow and BadDrawable are let pass: any client may destroy a window
// at any moment, so a request about one that has just gone is a race, never
// the program's mistake. Another client may destroy the program's own
// window (drawing in it then fails until the window reports its end as a
// close), a window manager destroys its frame round the window when the
// window is unmapped (SDL asks where the frame is), and SDL 2.26 wakes its
// event wait with an event sent to the window over a second connection,
// which may find the window destroyed at exit.
// Every other X error goes to the handler that was there before.
//
// A lost connection to the X server (the server ended or was killed) ends
// the program with status 1 after one line that says so.

namespace slingshot {

class XErrorFilter {
public:
    // Installs the handlers; they must come before SDL opens its
    // connections, so that SDL, which puts back at exit the handler it
    // found, puts back these.
    XErrorFilter();
    // Puts back the handlers that were there before.
    ~XErrorFilter();
    XErrorFilter(const XErrorFilter&) = delete;
    XErrorFilter& operator=(const XErrorFilter&) = delete;
};

} // namespace slingshot
