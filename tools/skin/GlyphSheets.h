// Glyph sheets rendered from a TrueType face into 16 x 16 cells, each glyph
// fitted to its fixed advance with a column to spare (squeezed, or widened
// where the face's shape would leave a gap), and then checked pixel by pixel:
// no ink at or beyond the advance, none on the cell's edge rows.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

inline constexpr int kcHandSetRows = 10;

// A glyph set by hand, pixel by pixel, where the face's glyph at the fixed
// advance would not read as its character.
struct HandSetGlyph
{
    int iCode;
    // Top to bottom, the last just above the baseline, ending with null when
    // shorter: '#' is ink, '+' half ink, '.' none.
    const char* rgRows[kcHandSetRows];
};

struct GlyphSheetStyle
{
    int cCodes;                      // 128 or 256
    const std::uint8_t* pAdvances;   // one per code
    float fEmPixels;                 // the face's em size in pixels
    int iBaseline;                   // baseline row in the cell
    juce::Colour colour;
    const HandSetGlyph* pHandSet = nullptr;
    std::size_t cHandSet = 0;
};

// Renders the sheet; on a glyph that does not fit returns an invalid image
// and writes the reason.
juce::Image RenderGlyphSheet(const juce::Typeface::Ptr& typeface, const GlyphSheetStyle& style,
                             juce::String& error);

// The pixels of a code's cell that hold any ink, relative to the cell.
juce::Rectangle<int> MeasureInk(const juce::Image& sheet, int iCode);
