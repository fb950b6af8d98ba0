// Prints the help as the page shows it, as Markdown or roff, or checks (or
// rewrites) the copies of it in the README and the manual page, between
// their markers, so that the three never disagree.
//   help_text --markdown | --roff
//   help_text --check README.md docs/man/slingshot.1.in
//   help_text --update README.md docs/man/slingshot.1.in

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "help/help_text.hpp"

namespace {

struct Markers {
    const char* begin;
    const char* end;
};
constexpr Markers markdown_markers{"<!-- The help, as the page shows it (build/help_text --update writes it). -->\n",
                                   "<!-- The end of the help. -->\n"};
constexpr Markers roff_markers{".\\\" The help, as the page shows it (build/help_text --update writes it).\n",
                               ".\\\" The end of the help.\n"};

// Checks or rewrites the text between the markers of one file; false, with
// a message, where it differs or cannot be found.
bool agree(const std::string& path, bool update) {
    const bool roff = path.size() > 3 && (path.ends_with(".1") || path.ends_with(".1.in"));
    const Markers m = roff ? roff_markers : markdown_markers;
    const std::string help = roff ? slingshot::help_roff() : slingshot::help_markdown();
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    const auto begin = text.find(m.begin);
    const auto end = begin == std::string::npos ? std::string::npos : text.find(m.end, begin);
    if (!in || begin == std::string::npos || end == std::string::npos) {
        std::cerr << path << ": the help's markers are missing\n";
        return false;
    }
    const std::size_t from = begin + std::string(m.begin).size();
    if (text.compare(from, end - from, help) == 0) return true;
    if (!update) {
        // The copy is not the judge: the program's help is held to the
        // screen by its own tests, and only once those pass is the copy to
        // be written again from it.
        std::cerr << path << ": the help differs from the program's; once the help's own tests pass "
                  << "(slingshot_help_tests: its numbers against the screen), build/help_text --update " << path
                  << " writes it again\n";
        return false;
    }
    text.replace(from, end - from, help);
    std::ofstream(path) << text;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 2 && mode == "--markdown") {
        std::cout << slingshot::help_markdown();
        return 0;
    }
    if (argc == 2 && mode == "--roff") {
        std::cout << slingshot::help_roff();
        return 0;
    }
    if (argc > 2 && (mode == "--check" || mode == "--update")) {
        bool ok = true;
        for (int i = 2; i < argc; ++i) ok = agree(argv[i], mode == "--update") && ok;
        return ok ? 0 : 1;
    }
    std::cerr << "usage: help_text --markdown | --roff | --check FILE... | --update FILE...\n";
    return 2;
}
