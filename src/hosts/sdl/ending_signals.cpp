#include "hosts/sdl/ending_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace slingshot {
namespace {

volatile std::sig_atomic_t received_signal = 0;

// How long a clean end may take.
constexpr unsigned grace_seconds = 1;

struct sigaction previous_int {}, previous_term {}, previous_alarm {};

extern "C" void on_ending_signal(int signal) {
    if (received_signal != 0) ::_exit(status_for_signal(received_signal));
    received_signal = signal;
    ::alarm(grace_seconds);
}

extern "C" void on_grace_ended(int) { ::_exit(status_for_signal(received_signal)); }

// A signal ignored from the start is left so when kept_ignored: a shell
// ignores SIGINT in a job it starts in the background, so that Ctrl+C
// reaches only the job in the foreground.
void install(int signal, void (*handler)(int), struct sigaction* previous, bool kept_ignored) {
    ::sigaction(signal, nullptr, previous);
    if (kept_ignored && previous->sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

EndingSignals::EndingSignals() {
    received_signal = 0;
    install(SIGALRM, on_grace_ended, &previous_alarm, false);
    install(SIGINT, on_ending_signal, &previous_int, true);
    install(SIGTERM, on_ending_signal, &previous_term, true);
}

EndingSignals::~EndingSignals() {
    ::sigaction(SIGINT, &previous_int, nullptr);
    ::sigaction(SIGTERM, &previous_term, nullptr);
    // The clean end is over: the time limit is no longer needed.
    ::alarm(0);
    ::sigaction(SIGALRM, &previous_alarm, nullptr);
}

int EndingSignals::received() { return received_signal; }

} // namespace slingshot
