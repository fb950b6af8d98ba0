// slingshot-render: runs the program without a window on a script of keys
// and writes the screen it leads to as a PNG, or checks that a capture of
// the real window shows exactly that screen.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "platform/headless_host.hpp"
#include "platform/png_file.hpp"

namespace {

using namespace slingshot;

constexpr const char* usage =
    "Usage: slingshot-render [--cursor] OUT.png KEY...\n"
    "       slingshot-render --match CAPTURE.png KEY...\n"
    "\n"
    "Runs slingshot without a window on the keys given and writes the screen\n"
    "it shows once the keys are used up and it waits for another, or, with\n"
    "--match, checks that CAPTURE.png shows exactly that screen (the text\n"
    "cursor drawn as the window draws it).\n"
    "\n"
    "KEY is one character, or Return, Escape, BackSpace, Tab, space, or F1 to\n"
    "F12; each is pressed when the program next waits for a key. @N:KEY is\n"
    "pressed during the run, once frame N has been drawn; with --match, @?:KEY\n"
    "tries every frame and prints the one that matches.\n";

std::optional<std::string> key_named(const std::string& name) {
    if (name == "Return") return std::string(1, key_enter);
    if (name == "Escape") return std::string(1, key_escape);
    if (name == "BackSpace") return std::string(1, key_backspace);
    if (name == "Tab") return std::string(1, key_tab);
    if (name == "space") return std::string(" ");
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10) return extended_key(static_cast<unsigned char>(key_code::f1 + n - 1));
        if (n == 11) return extended_key(key_code::f11);
        if (n == 12) return extended_key(key_code::f12);
    }
    if (name.size() == 1) return name;
    return std::nullopt;
}

struct ScriptedKey {
    std::string key;
    int frame = 0; // 0: at the next wait for a key; -1: the frame to search for
};

std::optional<ScriptedKey> parse_key(const std::string& arg) {
    ScriptedKey p;
    std::string name = arg;
    if (arg.size() > 2 && arg[0] == '@') {
        const auto colon = arg.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string frame = arg.substr(1, colon - 1);
        p.frame = frame == "?" ? -1 : std::atoi(frame.c_str());
        if (p.frame == 0 || p.frame > frames_per_run || p.frame < -1) return std::nullopt;
        name = arg.substr(colon + 1);
    }
    const auto key = key_named(name);
    if (!key) return std::nullopt;
    p.key = *key;
    return p;
}

// The screen once the keys are used up (or the program has ended).
Screen screen_after(const std::vector<ScriptedKey>& presses, int search_frame) {
    HeadlessHost host;
    Console console(host);
    CycleProgress progress;
    std::vector<ScriptedKey> during;
    for (const ScriptedKey& p : presses) {
        if (p.frame == 0) {
            host.type(p.key);
        } else {
            during.push_back({p.key, p.frame == -1 ? search_frame : p.frame});
        }
    }
    std::size_t next = 0;
    host.on_input = [&](HeadlessHost& h) {
        while (next < during.size() && progress.stage == Stage::run && progress.frame >= during[next].frame) {
            h.type_ahead(during[next++].key);
        }
    };
    try {
        main_cycle(console, &progress);
    } catch (const ProgramEnded&) {
    }
    return console.screen();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help") {
        std::cout << usage;
        return args.empty() ? 2 : 0;
    }
    bool cursor = false;
    bool match = false;
    std::size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] == "--cursor") {
            cursor = true;
        } else if (args[i] == "--match") {
            match = true;
        } else {
            std::cerr << "slingshot-render: unknown option " << args[i] << "\n" << usage;
            return 2;
        }
    }
    if (i >= args.size()) {
        std::cerr << usage;
        return 2;
    }
    const std::string path = args[i++];
    std::vector<ScriptedKey> presses;
    bool search = false;
    for (; i < args.size(); ++i) {
        const auto p = parse_key(args[i]);
        if (!p) {
            std::cerr << "slingshot-render: not a key: " << args[i] << "\n";
            return 2;
        }
        search = search || p->frame == -1;
        presses.push_back(*p);
    }
    if (search && !match) {
        std::cerr << "slingshot-render: @?: needs --match\n";
        return 2;
    }

    std::string error;
    if (!match) {
        if (!write_png(screen_after(presses, 0), path, cursor, &error)) {
            std::cerr << "slingshot-render: " << error << "\n";
            return 1;
        }
        return 0;
    }
    std::vector<unsigned char> capture;
    if (!read_png_rgb(path, capture, &error)) {
        std::cerr << "slingshot-render: " << error << "\n";
        return 1;
    }
    const int first = search ? 1 : 0, last = search ? frames_per_run : 0;
    std::size_t fewest = capture.size();
    for (int frame = first; frame <= last; ++frame) {
        const std::vector<unsigned char> want = screen_rgb(screen_after(presses, frame), true);
        std::size_t differ = 0;
        for (std::size_t p = 0; p < want.size(); p += 3) differ += std::memcmp(&want[p], &capture[p], 3) != 0;
        if (differ == 0) {
            if (search) std::cout << frame << "\n";
            return 0;
        }
        fewest = std::min(fewest, differ);
    }
    std::cerr << "slingshot-render: " << path << " differs from the screen in " << fewest << " pixels\n";
    return 1;
}
