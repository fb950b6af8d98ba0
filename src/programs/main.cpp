#include <iostream>
#include <string>

#include "programs/command_line.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "hosts/sdl/window_host.hpp"

#ifndef SLINGSHOT_VERSION
#define SLINGSHOT_VERSION "0"
#endif

namespace {

constexpr const char* usage_line = "Usage: slingshot [-w | --whole-scale] [-h | --help | -V | --version]\n";

constexpr const char* help =
    "Shows the gravitational sling-shot effect with three bodies.\n"
    "\n"
    "Answer the four questions (Enter alone takes the first choice, a lone n\n"
    "the other), then press any key to start. During a run S pauses and steps\n"
    "one frame at a time, any other key resumes; ESC ends the program. F11 or\n"
    "Alt+Enter toggles full screen.\n"
    "\n"
    "The picture fills as much of the window as it can, sharply, at any scale.\n"
    "\n"
    "  -w, --whole-scale  scale the picture by whole numbers only (2 x 2 screen\n"
    "                     pixels for each, 3 x 3, ...), with wider black borders\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and exit\n";

int usage_error(const std::string& why) {
    std::cerr << "slingshot: " << why << "\n" << usage_line << "Try 'slingshot --help' for more.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    auto rule = slingshot::ScaleRule::fit;
    int next = 1;
    for (; next < argc; ++next) {
        const std::string arg = argv[next];
        if (arg != "--whole-scale" && arg != "-w") break;
        rule = slingshot::ScaleRule::whole;
    }
    if (next < argc) {
        const std::string first = argv[next];
        const bool asks_help = first == "--help" || first == "-h";
        const bool asks_version = first == "--version" || first == "-V";
        if (!asks_help && !asks_version) {
            return usage_error((first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") +
                               first + "'");
        }
        if (next + 1 < argc) {
            return usage_error("unexpected argument '" + std::string(argv[next + 1]) + "' after '" + first + "'");
        }
        return slingshot::print_to_stdout(
            "slingshot", asks_help ? std::string(usage_line) + help : "slingshot " SLINGSHOT_VERSION "\n");
    }
    try {
        const auto host = slingshot::open_window(rule);
        slingshot::Console console(*host);
        try {
            slingshot::main_cycle(console);
        } catch (const slingshot::ProgramEnded&) {
            // ESC, the window closed or a signal: a normal end.
        }
    } catch (const slingshot::WindowError& e) {
        std::cerr << "slingshot: " << e.what() << "\n";
        return 1;
    }
    if (const int signal = slingshot::ending_signal(); signal != 0) return 128 + signal;
    return 0;
}
