#pragma once
// The help: the four questions, every label on the screen, each graph with
// its scale, the magnified view and what to watch for. Its scales and
// places are the run screen's own constants, and its frames the model's,
// so that it cannot disagree with the picture. The page shows it, and the
// README and the manual page carry the same text.

#include <string>
#include <vector>

namespace slingshot {

struct HelpSection {
    std::string heading;
    std::vector<std::string> items; // plain sentences, no markup
};

std::vector<HelpSection> help_sections();

// As Markdown: "#### heading", a blank line, "- item" lines, a blank line.
// The page reads this form too.
std::string help_markdown();

// As roff for the manual page: ".SS heading", then each item after ".IP".
std::string help_roff();

} // namespace slingshot
