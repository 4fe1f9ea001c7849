// The fixed metrics of the skin's bitmap fonts: the advance of every code of
// the 256-code glyph sheets, the width of every code of the 128-code sheets,
// and where each character sits on the digit strip. The glyph sheets are drawn
// to fit these numbers.
#pragma once

#include <cstdint>

// Glyph cells are 16 x 16; code c sits at ((c & 15) * 16, c & 0xf0).
inline constexpr int g_iGlyphCellSize = 16;

// Pixels to the next character on the 256-code sheets, codes 0 to 255.
extern const std::uint8_t g_rgUltraAdvances[256];
// Pixels to the next character on the 128-code sheets, codes 0 to 127.
extern const std::uint8_t g_rgGlyphWidths[128];

// Advance of a code above 255 on the 256-code sheets (it draws nothing).
inline constexpr int g_iUltraAdvanceBeyondSheet = 3;

struct DigitStripGlyph
{
    char chCharacter;
    int iX;         // left edge in the strip
    int iWidth;
};

inline constexpr int g_iDigitStripHeight = 5;
inline constexpr int g_cDigitStripGlyphs = 14;
extern const DigitStripGlyph g_rgDigitStripGlyphs[g_cDigitStripGlyphs];

// The strip glyph of a character, or null for a character the strip lacks.
const DigitStripGlyph* FindDigitStripGlyph(std::uint32_t uCode);
