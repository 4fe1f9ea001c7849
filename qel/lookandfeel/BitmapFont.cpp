/*
 * Turns strings into glyph placements, then copies those cells out of skin glyph sheets.
 * Characters are read as Unicode codes. The 128-code sheets advance by g_rgGlyphWidths and skip
 * codes from 128 up. The 256-code sheets advance by g_rgUltraAdvances, with a fixed advance for
 * codes above 255. Digits come from a separate strip via FindDigitStripGlyph. The Render functions
 * fetch a sheet from the image manager, lay out, then call DrawGlyphs, which draws nothing for a
 * null or invalid sheet.
 */
#include "qel/lookandfeel/BitmapFont.h"

#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <cstdint>

namespace
{

// The text's characters as codes, in order.
template <typename Visit>
void ForEachCode(const juce::String& text, Visit visit)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        visit(static_cast<std::uint32_t>(p.getAndAdvance()));
}

// Sheets are 16 cells across: the low four bits give the column, and the code with those bits
// cleared gives the source y. For example, code 65 (0x41) takes column 1, x = g_iGlyphCellSize, y
// = 64.
GlyphPlacement CellPlacement(std::uint32_t uCode, int iX, int iY)
{
    const int iCode = static_cast<int>(uCode);
    return {(iCode & 15) * g_iGlyphCellSize, iCode & 0xf0, g_iGlyphCellSize, g_iGlyphCellSize, iX, iY};
}

// A null manager asserts in debug builds; in release it yields no sheet, so nothing is drawn.
const juce::Image* FindSheet(const CImageManager* pImageManager, int iID)
{
    jassert(pImageManager != nullptr);
    return pImageManager != nullptr ? pImageManager->FindImage(iID) : nullptr;
}

void SetTextState(juce::Graphics& g)
{
    g.setFont(juce::Font(13.0f, juce::Font::plain));
    g.setColour(juce::Colours::white);
}

} // namespace

int GetGlyphWidth(int iCode)
{
    return iCode >= 0 && iCode < 128 ? g_rgGlyphWidths[iCode] : 0;
}

int GetGlyphWidth(RenderFontType, int iCode)
{
    return GetGlyphWidth(iCode);
}

// Uses the same table LayoutUltraText advances by, so the result equals the distance that function
// moves x across the text.
int GetUltraTextWidth(const juce::String& text)
{
    int iWidth = 0;
    ForEachCode(text, [&](std::uint32_t uCode) {
        iWidth += uCode <= 255 ? g_rgUltraAdvances[uCode] : g_iUltraAdvanceBeyondSheet;
    });
    return iWidth;
}

GlyphLayout LayoutText(const juce::String& text, int iX, int iY)
{
    GlyphLayout layout;
    ForEachCode(text, [&](std::uint32_t uCode) {
        if (uCode >= 128)
            return;
        layout.push_back(CellPlacement(uCode, iX, iY));
        iX += g_rgGlyphWidths[uCode];
    });
    return layout;
}

GlyphLayout LayoutTextCentred(const juce::String& text, int iX, int iY, int iWidth)
{
    // Starting at -2 takes two pixels off the sum. For example, widths summing to 20 in a 50-wide
    // box at x 10 give a start of 10 + (50 - 18) / 2 - 2 = 24.
    int iTotal = -2;
    ForEachCode(text, [&](std::uint32_t uCode) {
        if (uCode < 128)
            iTotal += g_rgGlyphWidths[uCode];
    });
    return LayoutText(text, iX + (iWidth - iTotal) / 2 - 2, iY);
}

GlyphLayout LayoutDigits(const juce::String& text, int iRightX, int iY)
{
    GlyphLayout layout;
    // Walks from the last character leftwards, so each glyph ends one pixel left of where the
    // previous one began. With iRightX 100 and widths 6 then 4 for "12", '2' lands at 94 and '1'
    // at 89.
    for (int i = text.length(); --i >= 0;)
    {
        const DigitStripGlyph* pGlyph = FindDigitStripGlyph(static_cast<std::uint32_t>(text[i]));
        if (pGlyph == nullptr)
            continue;
        layout.push_back({pGlyph->iX, 0, pGlyph->iWidth, g_iDigitStripHeight, iRightX - pGlyph->iWidth, iY});
        iRightX -= pGlyph->iWidth + 1;
    }
    return layout;
}

GlyphLayout LayoutUltraText(const juce::String& text, int iX, int iY)
{
    GlyphLayout layout;
    ForEachCode(text, [&](std::uint32_t uCode) {
        if (uCode > 255)
        {
            iX += g_iUltraAdvanceBeyondSheet;
            return;
        }
        layout.push_back(CellPlacement(uCode, iX, iY));
        iX += g_rgUltraAdvances[uCode];
    });
    return layout;
}

void DrawGlyphs(juce::Graphics& g, const juce::Image* pSheet, const GlyphLayout& layout)
{
    if (pSheet == nullptr || !pSheet->isValid())
        return;
    for (const GlyphPlacement& glyph : layout)
        g.drawImage(*pSheet, glyph.iX, glyph.iY, glyph.iWidth, glyph.iHeight,
                    glyph.iSourceX, glyph.iSourceY, glyph.iWidth, glyph.iHeight);
}

void RenderText(juce::Graphics& g, const juce::String& text, int iX, int iY,
                RenderFontType sft, const CImageManager* pImageManager)
{
    // Only the two 128-code sheets apply here. Any other type leaves pSheet null, so the font and
    // colour are still set but no glyph is drawn.
    jassert(sft == sft_control || sft == sft_midi_cc);
    const juce::Image* pSheet = nullptr;
    if (sft == sft_control || sft == sft_midi_cc)
        pSheet = FindSheet(pImageManager, sft == sft_control ? fid_glyphsControl : fid_glyphsMidiCC);
    SetTextState(g);
    DrawGlyphs(g, pSheet, LayoutText(text, iX, iY));
}

void RenderTextCentred(juce::Graphics& g, const juce::String& text, int iX, int iY, int iWidth,
                       int iFontFlag, const CImageManager* pImageManager)
{
    const juce::Image* pSheet = FindSheet(pImageManager, iFontFlag == 0 ? fid_glyphsControl : fid_glyphsMidiCC);
    SetTextState(g);
    DrawGlyphs(g, pSheet, LayoutTextCentred(text, iX, iY, iWidth));
}

void RenderDigits(juce::Graphics& g, const juce::String& text, int iRightX, int iY,
                  const CImageManager* pImageManager)
{
    DrawGlyphs(g, FindSheet(pImageManager, fid_digitStrip), LayoutDigits(text, iRightX, iY));
}

void RenderUltraText(juce::Graphics& g, const juce::String& text, int iX, int iY,
                     const juce::Image* pSheet)
{
    DrawGlyphs(g, pSheet, LayoutUltraText(text, iX, iY));
}
