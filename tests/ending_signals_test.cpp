#include "hosts/sdl/ending_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

namespace slingshot {
namespace {

// A signal that was ignored when the program started stays ignored: a
// shell ignores SIGINT in a job it starts in the background, so that the
// Ctrl+C meant for the job in the foreground does not end that one too.
// One that was not ignored ends the program, and either way the handler
// that was there is put back.
TEST(EndingSignals, TakeTheSignalsThatWereNotIgnoredAndPutBackWhatWasThere) {
    using Handler = void (*)(int);
    struct Case {
        int signal;
        Handler before;
        int received;
    };
    const Case cases[] = {
        {SIGINT, SIG_DFL, SIGINT},
        {SIGTERM, SIG_DFL, SIGTERM},
        {SIGINT, SIG_IGN, 0},
        {SIGTERM, SIG_IGN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.before == SIG_IGN ? ", ignored" : ", as by default"));
        struct sigaction set {}, was {}, after {};
        set.sa_handler = c.before;
        sigemptyset(&set.sa_mask);
        ASSERT_EQ(::sigaction(c.signal, &set, &was), 0);
        {
            EndingSignals signals;
            ASSERT_EQ(::raise(c.signal), 0);
            EXPECT_EQ(EndingSignals::received(), c.received);
        }
        ::sigaction(c.signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, c.before);
        ::sigaction(c.signal, &was, nullptr);
    }
}

// A second signal during the ending, or a clean end that takes too long,
// ends the program at once, with the status of the signal that began the
// ending: the one that says why it ended.
TEST(EndingSignals, EndAtOnceOnASecondSignalWithTheFirstOnesStatus) {
    struct Case {
        int first;
        int second; // 0: none, the clean end hangs instead
        int status;
    };
    const Case cases[] = {
        {SIGTERM, SIGINT, 143},
        {SIGINT, SIGTERM, 130},
        {SIGTERM, SIGTERM, 143},
        {SIGINT, 0, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " then " + (c.second ? strsignal(c.second) : "a hang"));
        EXPECT_EXIT(
            {
                EndingSignals signals;
                ::raise(c.first);
                if (c.second != 0) ::raise(c.second);
                for (;;) ::pause();
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}

} // namespace
} // namespace slingshot
