// Text drawn from the skin's glyph sheets with fixed advances. Each drawing
// function is a pure layout step (text to glyph placements, testable without
// pixels) followed by copying the placed cells out of the sheet.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class CImageManager;

// The 128-code glyph sheets.
enum RenderFontType : int
{
    sft_control = 0,    // image 10010: values and labels of parameter widgets
    sft_midi_cc = 1     // image 10011: MIDI-learn captions
};

// One glyph: the rectangle copied from the sheet and where it lands.
struct GlyphPlacement
{
    int iSourceX;
    int iSourceY;
    int iWidth;
    int iHeight;
    int iX;
    int iY;
};

using GlyphLayout = std::vector<GlyphPlacement>;

// Width-table entry of a code of the 128-code sheets (0 outside 0 to 127);
// both sheets share the table.
int GetGlyphWidth(int iCode);
int GetGlyphWidth(RenderFontType sft, int iCode);

// Sum of the 256-code sheets' advances of the text's codes (3 for a code above 255).
int GetUltraTextWidth(const juce::String& text);

// Left-aligned on a 128-code sheet; codes of 128 and above are skipped without advance.
GlyphLayout LayoutText(const juce::String& text, int iX, int iY);
// Centred in a box of the given width: start = x + (width - total) / 2 - 2,
// truncating toward zero, where total is the sum of the widths less 2.
GlyphLayout LayoutTextCentred(const juce::String& text, int iX, int iY, int iWidth);
// Right-aligned from the digit strip, ending at iRightX; a character the strip
// lacks is skipped without advance; one pixel between glyphs.
GlyphLayout LayoutDigits(const juce::String& text, int iRightX, int iY);
// Left-aligned on a 256-code sheet; a code above 255 advances 3 and draws nothing.
GlyphLayout LayoutUltraText(const juce::String& text, int iX, int iY);

// Copies the placed rectangles of the sheet; nothing when the sheet is null.
void DrawGlyphs(juce::Graphics& g, const juce::Image* pSheet, const GlyphLayout& layout);

// The drawing functions the widgets use. RenderText and RenderTextCentred set
// the graphics' font to 13 plain and its colour to opaque white first; a sheet
// missing from the image manager draws nothing.
void RenderText(juce::Graphics& g, const juce::String& text, int iX, int iY,
                RenderFontType sft, const CImageManager* pImageManager);
// Sheet 10010 when iFontFlag is 0, else 10011.
void RenderTextCentred(juce::Graphics& g, const juce::String& text, int iX, int iY, int iWidth,
                       int iFontFlag, const CImageManager* pImageManager);
void RenderDigits(juce::Graphics& g, const juce::String& text, int iRightX, int iY,
                  const CImageManager* pImageManager);
// Leaves the graphics' colour as it is.
void RenderUltraText(juce::Graphics& g, const juce::String& text, int iX, int iY,
                     const juce::Image* pSheet);
