/*
 * Handles the command line, then opens the window and runs the cycle on a console built over it.
 * The cycle is left by exception, so a normal end arrives as ProgramEnded and gives status 0. A
 * window error gives 1 and an unknown argument 2, both with a message on the error stream.
 */
#include <cstring>
#include <iostream>

#include "app/main_cycle.hpp"
#include "platform/console.hpp"
#include "platform/window_host.hpp"

#ifndef SLINGSHOT_VERSION
#define SLINGSHOT_VERSION "0"
#endif

namespace {

constexpr const char* usage =
    "Usage: slingshot [--help | --version]\n"
    "Shows the gravitational sling-shot effect with three bodies.\n"
    "\n"
    "Answer the four questions (Enter takes the first choice), then press any\n"
    "key to start. During a run S pauses and steps one frame at a time, any\n"
    "other key resumes; ESC ends the program. F11 or Alt+Enter toggles full\n"
    "screen.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::cout << usage;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "slingshot " << SLINGSHOT_VERSION << "\n";
        return 0;
    }
    if (argc > 1) {
        std::cerr << "slingshot: unknown argument '" << argv[1] << "'\n" << "Usage: slingshot [--help | --version]\n";
        return 2;
    }
    try {
        const auto host = slingshot::open_window();
        // Declared after the host it is built on, so it is destroyed first.
        slingshot::Console console(*host);
        // This inner try covers the cycle alone; a WindowError from it still reaches the outer
        // handler.
        try {
            slingshot::main_cycle(console);
        } catch (const slingshot::ProgramEnded&) {
            // ESC or the window closed: a normal end.
        }
    } catch (const slingshot::WindowError& e) {
        std::cerr << "slingshot: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
