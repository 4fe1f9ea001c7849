#include "GlyphSheets.h"

#include "qel/lookandfeel/GlyphTables.h"

#include <algorithm>
#include <cmath>

namespace
{

// A glyph no wider than this (in pixels, as the face draws it) is one stroke.
constexpr float kfSingleStroke = 1.5f;

// Codes whose cells stay empty: controls (C0, DEL, C1) and the no-break space.
bool IsBlankCode(int iCode)
{
    return iCode < 32 || (iCode >= 127 && iCode <= 160);
}

const HandSetGlyph* FindHandSet(const GlyphSheetStyle& style, int iCode)
{
    for (std::size_t i = 0; i < style.cHandSet; ++i)
        if (style.pHandSet[i].iCode == iCode)
            return &style.pHandSet[i];
    return nullptr;
}

// Rows of '#' (ink), '+' (half ink, the soft edge the face's glyphs have)
// and '.', the last row just above the baseline.
void DrawHandSet(juce::Image& sheet, const HandSetGlyph& glyph, int iCode, const GlyphSheetStyle& style)
{
    int cRows = 0;
    while (cRows < kcHandSetRows && glyph.rgRows[cRows] != nullptr)
        ++cRows;
    for (int iRow = 0; iRow < cRows; ++iRow)
        for (int x = 0; glyph.rgRows[iRow][x] != 0; ++x)
        {
            const char chPixel = glyph.rgRows[iRow][x];
            if (chPixel == '#' || chPixel == '+')
                sheet.setPixelAt((iCode & 15) * g_iGlyphCellSize + x, (iCode & 0xf0) + style.iBaseline - cRows + iRow,
                                 chPixel == '#' ? style.colour : style.colour.withAlpha(0.5f));
        }
}

// Lifts partial coverage (alpha^0.7), so anti-aliased stems read as stems,
// and gives every pixel the sheet's exact colour.
void SharpenCoverage(juce::Image& sheet, juce::Colour colour)
{
    for (int y = 0; y < sheet.getHeight(); ++y)
        for (int x = 0; x < sheet.getWidth(); ++x)
        {
            const int iAlpha = sheet.getPixelAt(x, y).getAlpha();
            if (iAlpha == 0 || iAlpha == 255)
                continue;
            const float fAlpha = std::pow(static_cast<float>(iAlpha) / 255.0f, 0.7f);
            sheet.setPixelAt(x, y, colour.withAlpha(fAlpha));
        }
}

} // namespace

juce::Rectangle<int> MeasureInk(const juce::Image& sheet, int iCode)
{
    const int iCellX = (iCode & 15) * g_iGlyphCellSize;
    const int iCellY = iCode & 0xf0;
    juce::Rectangle<int> ink;
    for (int dy = 0; dy < g_iGlyphCellSize; ++dy)
        for (int dx = 0; dx < g_iGlyphCellSize; ++dx)
            if (sheet.getPixelAt(iCellX + dx, iCellY + dy).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int>(dx, dy, 1, 1)
                                    : ink.getUnion(juce::Rectangle<int>(dx, dy, 1, 1));
    return ink;
}

juce::Image RenderGlyphSheet(const juce::Typeface::Ptr& typeface, const GlyphSheetStyle& style,
                             juce::String& error)
{
    juce::Image sheet(juce::Image::ARGB, 256, style.cCodes, true);
    // JUCE font heights are ascent + descent; the em is a fixed part of it.
    const juce::Font unitFont(typeface);
    const float fHeightPerEm = 1.0f / typeface->getHeightToPointsFactor();
    const juce::Font font = unitFont.withHeight(style.fEmPixels * fHeightPerEm);

    for (int iCode = 0; iCode < style.cCodes; ++iCode)
    {
        if (IsBlankCode(iCode))
            continue;
        if (const HandSetGlyph* pHandSet = FindHandSet(style, iCode))
        {
            DrawHandSet(sheet, *pHandSet, iCode, style);
            continue;
        }
        const int iAdvance = style.pAdvances[iCode];
        // The last column before the next glyph stays free; a glyph two
        // pixels wide keeps one column of ink.
        const int iRoom = iAdvance - 1;
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText(font, juce::String::charToString(static_cast<juce::juce_wchar>(iCode)), 0.0f, 0.0f);
        juce::Path outline;
        arrangement.createPath(outline);
        if (outline.isEmpty())
            continue;
        const juce::Rectangle<float> ink = outline.getBounds();
        if (iRoom < 1)
        {
            error << "code " << iCode << " has ink but advances " << iAdvance << "; ";
            continue;
        }
        // A glyph starts on the cell's first column. One wider than its room
        // is squeezed into it; one that would leave a whole free pixel or
        // more is widened to fill it, since the fixed advances were made for
        // wider shapes than the face's and the spare pixels would read as
        // gaps that are not in the text ("1/ 4"). Below a pixel of slack the
        // face's own width stays, so proportions such as a round O against a
        // narrower 0 survive. A single stroke (a stop, a bar) keeps its width
        // and is centred on a whole pixel.
        const float fNatural = ink.getWidth();
        const bool bStroke = fNatural <= kfSingleStroke;
        const float fRoom = static_cast<float>(iRoom);
        const float fWidth = bStroke || fRoom - fNatural < 1.0f ? std::min(fNatural, fRoom) : fRoom;
        const float fScale = fWidth / fNatural;
        if (fScale < 0.5f)
        {
            error << "code " << iCode << " (" << juce::String::charToString(static_cast<juce::juce_wchar>(iCode))
                  << ") needs " << fNatural << " px but has " << iRoom << "; ";
            continue;
        }
        const float fLeft = bStroke ? std::floor(static_cast<float>(iRoom - 1) / 2.0f) + (1.0f - fWidth) / 2.0f
                                    : 0.0f;
        const auto transform = juce::AffineTransform::translation(-ink.getX(), 0.0f)
                                   .scaled(fScale, 1.0f)
                                   .translated(static_cast<float>((iCode & 15) * g_iGlyphCellSize) + fLeft,
                                               static_cast<float>((iCode & 0xf0) + style.iBaseline));
        juce::Graphics g(sheet);
        g.reduceClipRegion((iCode & 15) * g_iGlyphCellSize, iCode & 0xf0, g_iGlyphCellSize, g_iGlyphCellSize);
        g.setColour(style.colour);
        g.fillPath(outline, transform);
        // A hair of stroke around the outline: at eight pixels an unhinted
        // face is too thin to read on a dark panel.
        g.strokePath(outline, juce::PathStrokeType(0.22f), transform);
    }
    SharpenCoverage(sheet, style.colour);

    // The check that holds whatever the face and the squeeze did: no ink at
    // or beyond the advance, and none on the cell's top or bottom row, where
    // the cell's edge may have cut the glyph.
    for (int iCode = 0; iCode < style.cCodes; ++iCode)
    {
        const juce::Rectangle<int> ink = MeasureInk(sheet, iCode);
        if (ink.isEmpty())
            continue;
        if (ink.getRight() > style.pAdvances[iCode])
            error << "code " << iCode << " has ink in column " << ink.getRight() - 1 << " but advances "
                  << static_cast<int>(style.pAdvances[iCode]) << "; ";
        if (ink.getY() == 0 || ink.getBottom() == g_iGlyphCellSize)
            error << "code " << iCode << " reaches the edge of its cell; ";
    }
    return error.isEmpty() ? sheet : juce::Image();
}
