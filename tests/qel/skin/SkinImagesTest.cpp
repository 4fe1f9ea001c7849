#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/GlyphTables.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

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
