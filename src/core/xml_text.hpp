#pragma once
// Text put into an XML document, such as an SVG's words and attribute
// values: &, <, > and " written as the entities that stand for them.

#include <string>
#include <string_view>

namespace slingshot {

inline std::string xml_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

} // namespace slingshot
