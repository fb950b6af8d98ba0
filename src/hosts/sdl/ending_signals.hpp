#pragma once
// SIGINT (Ctrl+C) and SIGTERM end the window's program as the window's
// close does, but with the status that says a signal ended it, 128 + the
// signal's number (130, 143), so that `slingshot && next` stops there.
//
// The program ends cleanly at its next look at its input, within half a
// second. A display that stops answering (an X server stopped or hung)
// would keep it from getting there: a second after the signal the program
// ends at once whatever it is doing, and so it does on a second signal.
//
// A signal the program was started with ignored (SIGINT in a job a shell
// runs in the background) stays ignored.

namespace slingshot {

// The exit status of a program a signal ended: 128 + the signal's number,
// as a shell reports it. Safe in a signal handler.
constexpr int status_for_signal(int signal) { return 128 + signal; }

class EndingSignals {
public:
    // Installs the handlers; before SDL starts, which is told not to
    // install its own.
    EndingSignals();
    // Puts back what was there before.
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal received, 0 while there is none.
    static int received();
};

} // namespace slingshot
