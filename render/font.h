#pragma once
// The built-in font: glyphs of 5 x 7 pixels for ASCII 32 to 126, set in cells
// of 6 x 8 so that neighbouring characters keep a blank column between them.
#include <cstdint>

namespace caloria {

constexpr int fontGlyphWidth = 5;
constexpr int fontGlyphHeight = 7;
constexpr int fontCellWidth = 6;
constexpr int fontCellHeight = 8;

// The characters that have a glyph; any other is a blank cell.
constexpr int firstGlyph = 32;
constexpr int lastGlyph = 126;

// The fontGlyphHeight rows of the glyph of code, from the top; in each, bit
// fontGlyphWidth - 1 is the leftmost column. Null for a code without a glyph.
const uint8_t* glyphRows(int code);

// Width in pixels that a line of text takes: one cell per character.
int textWidth(const char* text);

}  // namespace caloria
