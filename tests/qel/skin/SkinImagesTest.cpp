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
