#pragma once
// Reads text back off the screen buffer, cell by cell, so tests check what
// is on the screen rather than the calls that put it there. Each reader
// takes the screen or any 640 x 480 picture of colour numbers: what a
// window showed, or a golden screen read from a file.

#include <string>

#include "core/screen.hpp"

namespace slingshot::testing {

// The printable ASCII character a cell shows, ' ' for a black cell, '?'
// when the cell is not exactly one glyph in one colour on black.
char cell_char(const Pixels& picture, int row, int column);
char cell_char(const Screen& screen, int row, int column);
// The colour of a cell's glyph, -1 for a black cell or one in several colours.
int cell_color(const Pixels& picture, int row, int column);
int cell_color(const Screen& screen, int row, int column);
// A row's cells from column first to last, trailing blanks kept.
std::string row_text(const Pixels& picture, int row, int first = 1, int last = text_columns);
std::string row_text(const Screen& screen, int row, int first = 1, int last = text_columns);
// A row's text with trailing blanks removed.
std::string row_trimmed(const Screen& screen, int row);

// Writes the screen's pixels, without the cursor, as a PNG file; returns
// false with the reason in *error when it cannot.
bool write_png(const Screen& screen, const std::string& path, std::string* error);

// True when the two screens are the same pixel for pixel. Otherwise both
// are written as PNG files under the build's test-screens folder, named
// after the case, so the failure can be looked at; *where says where.
bool same_screen(const Screen& got, const Screen& want, const std::string& name, std::string* where);

} // namespace slingshot::testing
