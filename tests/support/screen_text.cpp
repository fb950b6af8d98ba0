/*
 * Recognises text in a picture by comparing its cells, pixel by pixel, with the program's own
 * font, and saves or compares whole screens. Rows and columns count from 1, and colour 0 is the
 * background. cell_char() first asks cell_color() for the one colour in the cell, then looks for a
 * glyph that matches in it; row_text() joins the results.
 */
#include "support/screen_text.hpp"

#include <cctype>
#include <filesystem>
#include <vector>

#include "core/font.hpp"
#include "files/output_file.hpp"
#include "files/png_file.hpp"

namespace slingshot::testing {
namespace {

std::uint8_t at(const Pixels& p, int x, int y) { return p[static_cast<std::size_t>(y * screen_width + x)]; }

// Background pixels must match too, so one stray dot makes the cell differ. Bit 0x80 of a glyph
// byte is its leftmost pixel.
bool cell_shows(const Pixels& p, int row, int column, char c, int color) {
    const std::uint8_t* glyph = glyph_for(static_cast<unsigned char>(c));
    for (int gy = 0; gy < glyph_height; ++gy) {
        for (int gx = 0; gx < glyph_width; ++gx) {
            const int want = (glyph[gy] & (0x80 >> gx)) ? color : 0;
            if (at(p, (column - 1) * glyph_width + gx, (row - 1) * glyph_height + gy) != want) return false;
        }
    }
    return true;
}

} // namespace

int cell_color(const Pixels& p, int row, int column) {
    int color = -1;
    for (int gy = 0; gy < glyph_height; ++gy) {
        for (int gx = 0; gx < glyph_width; ++gx) {
            const int c = at(p, (column - 1) * glyph_width + gx, (row - 1) * glyph_height + gy);
            if (c == 0) continue;
            if (color != -1 && c != color) return -1;
            color = c;
        }
    }
    return color;
}

char cell_char(const Pixels& p, int row, int column) {
    const int color = cell_color(p, row, column);
    // No single colour means either a black cell or several colours; comparing with a blank tells
    // them apart.
    if (color == -1) return cell_shows(p, row, column, ' ', 0) ? ' ' : '?';
    // Where two glyphs look alike, the lower character code is returned.
    for (char c = 33; c < 127; ++c) {
        if (cell_shows(p, row, column, c, color)) return c;
    }
    return '?';
}

std::string row_text(const Pixels& p, int row, int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) text += cell_char(p, row, c);
    return text;
}

int cell_color(const Screen& s, int row, int column) { return cell_color(s.pixels(), row, column); }
char cell_char(const Screen& s, int row, int column) { return cell_char(s.pixels(), row, column); }
std::string row_text(const Screen& s, int row, int first, int last) { return row_text(s.pixels(), row, first, last); }

std::string row_trimmed(const Screen& s, int row) {
    std::string text = row_text(s, row);
    // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}


bool write_png(const Screen& screen, const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!encode_png(screen, false, bytes, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return replace_file(path, bytes, error);
}

// Compares pixels only, so cursor differences do not count. *where is written only on a mismatch
// and must not be null then.
bool same_screen(const Screen& got, const Screen& want, const std::string& name, std::string* where) {
    if (got.pixels() == want.pixels()) return true;
    const std::filesystem::path dir = std::filesystem::path(SLINGSHOT_TEST_SCREENS);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Characters other than letters and digits become underscores, so the name cannot add folders
    // to the path. Names that differ only in such characters, like "a b" and "a-b", share the same
    // files.
    std::string safe = name;
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string got_path = (dir / (safe + "-got.png")).string();
    const std::string want_path = (dir / (safe + "-want.png")).string();
    std::string error;
    if (!write_png(got, got_path, &error) || !write_png(want, want_path, &error)) {
        *where = "could not write the screens: " + error;
    } else {
        *where = "screens written to " + got_path + " and " + want_path;
    }
    return false;
}

} // namespace slingshot::testing
