// Glyph sheets rendered from a TrueType face into 16 x 16 cells, each glyph
// squeezed where needed to fit its fixed advance with a column to spare, and
// then checked pixel by pixel: no ink at or beyond the advance, none on the
// cell's edge rows.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A glyph set by hand, pixel by pixel, for a code whose advance is too
// narrow for the face's glyph even squeezed.
struct HandSetGlyph
{
    int iCode;
    const char* rgRows[8];   // top to bottom, ending with null; '#' is ink
};

struct GlyphSheetStyle
{
    int cCodes;                      // 128 or 256
    const std::uint8_t* pAdvances;   // one per code
    float fEmPixels;                 // the face's em size in pixels
    int iBaseline;                   // baseline row in the cell
    juce::Colour colour;
    const HandSetGlyph* pHandSet = nullptr;
    int cHandSet = 0;
};

// Renders the sheet; on a glyph that does not fit returns an invalid image
// and writes the reason.
juce::Image RenderGlyphSheet(const juce::Typeface::Ptr& typeface, const GlyphSheetStyle& style,
                             juce::String& error);

// The pixels of a code's cell that hold any ink, relative to the cell.
juce::Rectangle<int> MeasureInk(const juce::Image& sheet, int iCode);
