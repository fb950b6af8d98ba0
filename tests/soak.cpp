// Runs whole headless cycles (dialog, start wait, 625 drawn frames, report,
// end wait) one after another in one process and checks that memory stays
// flat: the peak resident size after the last cycle must be within a small
// margin of that after the first ten.
//
// usage: slingshot_soak [CYCLES [MARGIN_KIB]]   (defaults 1000 and 1024)

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/main_cycle.hpp"
#include "hosts/headless/headless_host.hpp"

namespace {

using namespace slingshot;

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifdef SOAK_UNDER_ASAN
// AddressSanitizer holds freed memory back for a while to catch late uses;
// the resident size would grow with it and say nothing about leaks.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }
#endif

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (cycles < 20) {
        std::fprintf(stderr, "slingshot_soak: needs at least 20 cycles\n");
        return 2;
    }
    const long margin_kib = argc > 2 ? std::atol(argv[2]) : 1024;

    HeadlessHost host;
    Console console(host);
    CycleProgress progress;
    long after_ten = 0;
    int reports = 0;
    Stage last = Stage::end_wait; // so that the first dialog counts as a change
    // Each cycle tries another of the eight scenarios, with fast update, and
    // types a few keys during its run.
    host.on_input = [&](HeadlessHost& h) {
        if (progress.stage == last) {
            if (progress.stage == Stage::run && progress.frame % 100 == 1) h.type_ahead("x");
            return;
        }
        last = progress.stage;
        if (progress.stage == Stage::end_wait) {
            ++reports;
            if (reports == 10) after_ten = peak_rss_kib();
            if (reports == cycles) {
                h.close_window();
                return;
            }
        }
        if (progress.stage == Stage::dialog) {
            const int c = progress.cycle;
            for (bool no : {(c & 1) != 0, (c & 2) != 0, true, (c & 4) != 0}) {
                if (no) h.type("n");
                h.type("\r");
            }
            h.type(" ");
            h.type("q");
        }
    };
    try {
        console.finish(main_cycle(console, &progress));
    } catch (const ProgramEnded& e) {
        if (e.reason != EndReason::window_closed) {
            std::fprintf(stderr, "slingshot_soak: the program ended early, after %d reports\n", reports);
            return 1;
        }
    }
    const long after_all = peak_rss_kib();
    std::printf("soak: %d cycles; peak resident size %ld KiB after 10, %ld KiB after %d (growth %ld KiB, allowed %ld)\n",
                reports, after_ten, after_all, reports, after_all - after_ten, margin_kib);
    return reports == cycles && after_all - after_ten <= margin_kib ? 0 : 1;
}
