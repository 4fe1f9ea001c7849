#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <array>

namespace
{

juce::Image DecodeFrameworkImage(int iID)
{
    int cbData = 0;
    const void* pData = GetFrameworkImageData(iID, &cbData);
    return pData != nullptr ? juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData)) : juce::Image();
}

} // namespace

TEST(SkinImages, EveryFrameworkImageDecodesAtItsSize)
{
    for (const FrameworkImageInfo& info : g_rgFrameworkImages)
    {
        const juce::Image image = DecodeFrameworkImage(info.iID);
        ASSERT_TRUE(image.isValid()) << info.iID;
        EXPECT_EQ(image.getWidth(), info.iWidth) << info.iID;
        EXPECT_EQ(image.getHeight(), info.iHeight) << info.iID;
    }
    int cbData = 0;
    const void* pAbout = GetAboutImageData(&cbData);
    ASSERT_NE(pAbout, nullptr);
    const juce::Image about = juce::ImageFileFormat::loadFrom(pAbout, static_cast<size_t>(cbData));
    ASSERT_TRUE(about.isValid());
    EXPECT_EQ(about.getWidth(), g_iAboutImageWidth);
    EXPECT_EQ(about.getHeight(), g_iAboutImageHeight);

    cbData = 123;
    EXPECT_EQ(GetFrameworkImageData(1, &cbData), nullptr);
    EXPECT_EQ(cbData, 0);
    EXPECT_EQ(GetFrameworkImageData(10019, &cbData), nullptr);
}

TEST(SkinImages, IdsRunWithoutGapsFrom10000)
{
    for (int i = 0; i < g_cFrameworkImages; ++i)
        EXPECT_EQ(g_rgFrameworkImages[i].iID, 10000 + i);
    EXPECT_EQ(g_cFrameworkImages, 19);
}

TEST(SkinImages, GlyphInkStaysWithinEachAdvance)
{
    // Any trace of ink at or beyond a code's advance would touch the next
    // character; a code that advances nothing must draw nothing.
    const struct
    {
        int iID;
        int cCodes;
        const std::uint8_t* pAdvances;
    } sheets[] = {
        {fid_glyphsControl, 128, g_rgGlyphWidths},
        {fid_glyphsMidiCC, 128, g_rgGlyphWidths},
        {fid_glyphsWhite, 256, g_rgUltraAdvances},
        {fid_glyphsDark, 256, g_rgUltraAdvances},
    };
    for (const auto& sheet : sheets)
    {
        const juce::Image image = DecodeFrameworkImage(sheet.iID);
        ASSERT_TRUE(image.isValid());
        int cInked = 0;
        for (int iCode = 0; iCode < sheet.cCodes; ++iCode)
        {
            const int iCellX = (iCode & 15) * 16;
            const int iCellY = iCode & 0xf0;
            int iLastInkColumn = -1;
            for (int dy = 0; dy < 16; ++dy)
                for (int dx = 0; dx < 16; ++dx)
                    if (image.getPixelAt(iCellX + dx, iCellY + dy).getAlpha() > 0)
                        iLastInkColumn = juce::jmax(iLastInkColumn, dx);
            EXPECT_LT(iLastInkColumn, static_cast<int>(sheet.pAdvances[iCode]))
                << "sheet " << sheet.iID << ", code " << iCode;
            cInked += iLastInkColumn >= 0 ? 1 : 0;
        }
        // Every printable ASCII code but the space has a glyph.
        EXPECT_GE(cInked, 94) << sheet.iID;
    }
}

namespace
{

// Pixels at least this opaque count as ink; fainter ones are the soft edge.
constexpr int kiInkAlpha = 100;

// The strong pixels of a code's cell, [row][column].
using GlyphInk = std::array<std::array<bool, 16>, 16>;

GlyphInk ReadInk(const juce::Image& sheet, int iCode)
{
    GlyphInk ink{};
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            ink[dy][dx] = sheet.getPixelAt((iCode & 15) * 16 + dx, (iCode & 0xf0) + dy).getAlpha() >= kiInkAlpha;
    return ink;
}

int LowestInkRow(const GlyphInk& ink)
{
    int iLowest = -1;
    for (int dy = 0; dy < 16; ++dy)
        for (bool bInk : ink[dy])
            iLowest = bInk ? dy : iLowest;
    return iLowest;
}

// Ink of the first glyph inside the outline of the second: in rows where the
// second has ink on both sides of a gap, pixels of that gap the first fills.
int InkInsideTheBowlOf(const GlyphInk& ink, const GlyphInk& bowl)
{
    int cInside = 0;
    for (int dy = 0; dy < 16; ++dy)
    {
        int iLeft = -1;
        int iRight = -1;
        for (int dx = 0; dx < 16; ++dx)
            if (bowl[dy][dx])
            {
                iLeft = iLeft < 0 ? dx : iLeft;
                iRight = dx;
            }
        for (int dx = iLeft + 1; dx < iRight; ++dx)
            cInside += !bowl[dy][dx] && ink[dy][dx] ? 1 : 0;
    }
    return cInside;
}

// The widest run of empty columns between two inked columns of the text as
// the renderer draws it.
int WidestGap(const juce::String& text, bool bValueSheet)
{
    CImageManager images;
    images.AddImage(new juce::Image(DecodeFrameworkImage(fid_glyphsControl)), fid_glyphsControl);
    const juce::Image white = DecodeFrameworkImage(fid_glyphsWhite);
    juce::Image drawn(juce::Image::ARGB, 300, 16, true);
    {
        juce::Graphics g(drawn);
        if (bValueSheet)
            RenderText(g, text, 0, 0, sft_control, &images);
        else
            RenderUltraText(g, text, 0, 0, &white);
    }
    int iWidest = 0;
    int iLastInked = -1;
    for (int x = 0; x < drawn.getWidth(); ++x)
    {
        bool bInked = false;
        for (int y = 0; y < drawn.getHeight(); ++y)
            bInked = bInked || drawn.getPixelAt(x, y).getAlpha() >= kiInkAlpha;
        if (!bInked)
            continue;
        if (iLastInked >= 0)
            iWidest = juce::jmax(iWidest, x - iLastInked - 1);
        iLastInked = x;
    }
    return iWidest;
}

} // namespace

TEST(SkinImages, SharpAndZeroStayApartFromHAndO)
{
    // On the small sheets '#' and 'H', and '0' and 'O', have the same
    // widths: the sharp stands raised where a capital stands on the
    // baseline, and the zero's slash crosses the bowl that the O leaves
    // empty.
    for (int iID : {fid_glyphsControl, fid_glyphsMidiCC})
    {
        const juce::Image sheet = DecodeFrameworkImage(iID);
        ASSERT_TRUE(sheet.isValid());
        const GlyphInk sharp = ReadInk(sheet, '#');
        const GlyphInk letterH = ReadInk(sheet, 'H');
        ASSERT_GE(LowestInkRow(sharp), 0) << iID;
        EXPECT_LE(LowestInkRow(sharp), LowestInkRow(letterH) - 2) << iID;
        EXPECT_GE(InkInsideTheBowlOf(ReadInk(sheet, '0'), ReadInk(sheet, 'O')), 3) << iID;
    }
}

TEST(SkinImages, GlyphsOfAWordStandOneColumnApart)
{
    // Each glyph fills its advance but for one free column, so no word
    // shows a gap that is not in its text.
    const struct
    {
        const char* szText;
        bool bValueSheet;
    } words[] = {
        {"-Third", true},  {"1/4", true},      {"1/4.", true},      {"+Octave", true},  {"-12", true},
        {"0.00", true},    {"C#", true},       {"Off", true},       {"JUCE", false},    {"1.4.2", false},
        {"Ping-Pong", false}, {"Pitched", false}, {"Open...", false}, {"libpng,", false},
    };
    for (const auto& word : words)
        EXPECT_EQ(WidestGap(word.szText, word.bValueSheet), 1) << word.szText;
}

namespace
{

// Pixels of a film-strip frame whose colour is saturated and bright: the lit
// part of a knob's arc or a meter's bar.
int CountLitPixels(const juce::Image& strip, int iFrameX, int iFrameWidth)
{
    int cLit = 0;
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = iFrameX; x < iFrameX + iFrameWidth; ++x)
        {
            const juce::Colour c = strip.getPixelAt(x, y);
            cLit += c.getAlpha() > 200 && c.getSaturation() > 0.5f && c.getBrightness() > 0.6f ? 1 : 0;
        }
    return cLit;
}

} // namespace

TEST(SkinImages, FilmStripFramesShowTheirValueInOrder)
{
    // Knob frame k shows k / 255: the lit arc grows from frame to frame.
    const juce::Image knobs = DecodeFrameworkImage(fid_knobStrip);
    ASSERT_TRUE(knobs.isValid());
    int iPrevious = -1;
    for (int k = 0; k < g_cKnobFrames; k += 15)
    {
        const int cLit = CountLitPixels(knobs, k * g_iKnobFrameSize, g_iKnobFrameSize);
        EXPECT_GT(cLit, iPrevious) << "knob frame " << k;
        iPrevious = cLit;
    }
    EXPECT_GT(CountLitPixels(knobs, 255 * g_iKnobFrameSize, g_iKnobFrameSize),
              4 * CountLitPixels(knobs, 0, g_iKnobFrameSize));

    // Level frame k is lit from the bottom up to k / 127; the overloaded strip
    // shows the same level with its overload mark lit.
    const juce::Image levels = DecodeFrameworkImage(fid_vuLevels);
    const juce::Image overload = DecodeFrameworkImage(fid_vuLevelsOverload);
    ASSERT_TRUE(levels.isValid() && overload.isValid());
    EXPECT_EQ(CountLitPixels(levels, 0, g_iVuFrameWidth), 0);
    EXPECT_GT(CountLitPixels(overload, 0, g_iVuFrameWidth), 0);
    iPrevious = 0;
    for (int k = 0; k < g_cVuFrames; ++k)
    {
        const int cLit = CountLitPixels(levels, k * g_iVuFrameWidth, g_iVuFrameWidth);
        EXPECT_GE(cLit, iPrevious) << "level frame " << k;
        EXPECT_GT(CountLitPixels(overload, k * g_iVuFrameWidth, g_iVuFrameWidth), 0) << "overload frame " << k;
        iPrevious = cLit;
    }
    EXPECT_GT(CountLitPixels(levels, 127 * g_iVuFrameWidth, g_iVuFrameWidth), 100);
    // Lit from the bottom: half way up, the bottom row is lit and the top is not.
    const juce::Colour bottom = levels.getPixelAt(64 * g_iVuFrameWidth, g_iVuFrameHeight - 1);
    const juce::Colour top = levels.getPixelAt(64 * g_iVuFrameWidth, 1);
    EXPECT_GT(bottom.getBrightness(), 0.6f);
    EXPECT_LT(top.getBrightness(), 0.6f);
}

TEST(SkinImages, AboutTextAreaIsDarkUnderTheWhiteText)
{
    // The about box writes ten lines of white bitmap text from (9, 58), 13
    // pixels apart, across the box.
    int cbData = 0;
    const void* pData = GetAboutImageData(&cbData);
    const juce::Image about = juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData));
    ASSERT_TRUE(about.isValid());
    for (int y = 58; y < 58 + 10 * 13 + 16; ++y)
        for (int x = 9; x < 320; ++x)
            ASSERT_LT(about.getPixelAt(x, y).getBrightness(), 0.35f) << x << ", " << y;
}
