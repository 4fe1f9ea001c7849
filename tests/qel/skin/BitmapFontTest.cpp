#include "qel/gui/CImageManager.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/GlyphTables.h"

#include "CodedImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<int> DestinationXs(const GlyphLayout& layout)
{
    std::vector<int> xs;
    for (const GlyphPlacement& glyph : layout)
        xs.push_back(glyph.iX);
    return xs;
}

// An image manager holding coordinate-coded sheets under the font ids.
struct CodedSheets
{
    CodedSheets()
    {
        images.AddImage(new juce::Image(MakeCodedImage(256, 128)), fid_glyphsControl);
        images.AddImage(new juce::Image(MakeCodedImage(256, 128)), fid_glyphsMidiCC);
        images.AddImage(new juce::Image(MakeCodedImage(69, 5)), fid_digitStrip);
    }
    CImageManager images;
};

} // namespace

TEST(BitmapFontLayout, CellsFollowTheCodeAndAdvancesFollowTheTables)
{
    const GlyphLayout layout = LayoutText("A0~", 7, 3);
    ASSERT_EQ(layout.size(), 3u);
    // 'A' is 65: column 1, row 4 of the sheet.
    EXPECT_EQ(layout[0].iSourceX, 16);
    EXPECT_EQ(layout[0].iSourceY, 64);
    EXPECT_EQ(layout[0].iWidth, 16);
    EXPECT_EQ(layout[0].iHeight, 16);
    EXPECT_EQ(layout[0].iY, 3);
    // '~' is 126: column 14, row 7.
    EXPECT_EQ(layout[2].iSourceX, 224);
    EXPECT_EQ(layout[2].iSourceY, 112);
    EXPECT_EQ(DestinationXs(layout), (std::vector<int>{7, 7 + 6, 7 + 6 + 5}));

    EXPECT_EQ(GetGlyphWidth('M'), 6);
    EXPECT_EQ(GetGlyphWidth(sft_midi_cc, 'm'), 8);
    EXPECT_EQ(GetGlyphWidth(128), 0);
    EXPECT_EQ(GetGlyphWidth(-1), 0);
}

TEST(BitmapFontLayout, CentredTextStartsWhereTheBoxCentresIt)
{
    struct Case
    {
        const char* szText;
        int iX;
        int iWidth;
        int iStart;
    };
    // start = x + (width - total) / 2 - 2, total = widths - 2, the division
    // truncating toward zero also when the text is wider than the box.
    const Case cases[] = {
        {"0.5", 0, 48, 17},       // total 10
        {"0.5", 100, 48, 117},
        {"0.5", 0, 47, 16},       // (47 - 10) / 2 = 18
        {"%%%", 0, 12, -7},       // total 22: (12 - 22) / 2 = -5
        {"%%", 0, 1, -8},         // total 14: (1 - 14) / 2 = -6 toward zero, not -7
    };
    for (const Case& c : cases)
    {
        const GlyphLayout layout = LayoutTextCentred(juce::String::fromUTF8(c.szText), c.iX, 53, c.iWidth);
        ASSERT_FALSE(layout.empty());
        EXPECT_EQ(layout.front().iX, c.iStart) << c.szText << " in " << c.iWidth;
    }
    EXPECT_EQ(DestinationXs(LayoutTextCentred("0.5", 0, 53, 48)), (std::vector<int>{17, 22, 24}));
}

TEST(BitmapFontLayout, CharactersASheetLacksAreSkippedAsTheTablesSay)
{
    // 128-code sheets: codes of 128 and above are skipped without advance and
    // do not count toward the centred width.
    const juce::String withUmlaut = juce::String::fromUTF8("1\xc3\xa4" "2");
    EXPECT_EQ(DestinationXs(LayoutText(withUmlaut, 0, 0)), (std::vector<int>{0, 4}));
    EXPECT_EQ(DestinationXs(LayoutTextCentred(withUmlaut, 0, 0, 48)),
              DestinationXs(LayoutTextCentred("12", 0, 0, 48)));

    // 256-code sheets: Latin-1 is on the sheet; beyond 255 advances 3 unseen.
    const GlyphLayout ultra = LayoutUltraText(juce::String::fromUTF8("\xc3\xa9\xe2\x82\xac" "a"), 10, 0);
    ASSERT_EQ(ultra.size(), 2u);
    EXPECT_EQ(ultra[0].iSourceX, (0xe9 & 15) * 16);
    EXPECT_EQ(ultra[0].iSourceY, 0xe0);
    EXPECT_EQ(ultra[1].iX, 10 + 6 + 3);
}

TEST(BitmapFontLayout, UltraTextWidthsAndTabs)
{
    EXPECT_EQ(GetUltraTextWidth("Open..."), 27);
    EXPECT_EQ(GetUltraTextWidth("a\tb"), 5 + 32 + 5);
    EXPECT_EQ(GetUltraTextWidth("\r\n"), 0);
    EXPECT_EQ(GetUltraTextWidth(juce::String::fromUTF8("\xe2\x82\xac")), 3);
    EXPECT_EQ(DestinationXs(LayoutUltraText("a\tb", 0, 0)), (std::vector<int>{0, 5, 37}));
}

TEST(BitmapFontLayout, DigitsRunRightToLeftFromTheStrip)
{
    const GlyphLayout layout = LayoutDigits("42%", 100, 3);
    ASSERT_EQ(layout.size(), 3u);
    // "%" (strip x 49, width 5) ends at 100; then "2" and "4", one pixel apart.
    EXPECT_EQ(layout[0].iX, 95);
    EXPECT_EQ(layout[0].iSourceX, 49);
    EXPECT_EQ(layout[0].iWidth, 5);
    EXPECT_EQ(layout[1].iX, 90);
    EXPECT_EQ(layout[1].iSourceX, 9);
    EXPECT_EQ(layout[2].iX, 85);
    EXPECT_EQ(layout[2].iSourceX, 19);
    for (const GlyphPlacement& glyph : layout)
    {
        EXPECT_EQ(glyph.iSourceY, 0);
        EXPECT_EQ(glyph.iHeight, 5);
        EXPECT_EQ(glyph.iY, 3);
    }
    // Characters the strip lacks take no room.
    EXPECT_EQ(DestinationXs(LayoutDigits("1 x-", 20, 0)), (std::vector<int>{17, 13}));
    EXPECT_TRUE(LayoutDigits("abc", 20, 0).empty());
}

TEST(BitmapFontDrawing, CentredTextCopiesEachCellToItsPlace)
{
    CodedSheets sheets;
    juce::Image canvas = MakeBlankCanvas(48, 68);
    {
        juce::Graphics g(canvas);
        RenderTextCentred(g, "0.5", 0, 53, 48, 0, &sheets.images);
    }
    // '0' (48) is cell (0, 48); its pixel (dx, dy) lands at (17 + dx, 53 + dy).
    EXPECT_EQ(canvas.getPixelAt(17, 53), CodedColour(0, 48));
    EXPECT_EQ(canvas.getPixelAt(17 + 4, 53 + 9), CodedColour(4, 57));
    // '.' (46) is cell (224, 32) at x 22, clipped by '5' (53, cell (80, 48)) from x 24.
    EXPECT_EQ(canvas.getPixelAt(23, 60), CodedColour(225, 39));
    EXPECT_EQ(canvas.getPixelAt(24, 60), CodedColour(80, 55));
    EXPECT_EQ(canvas.getPixelAt(39, 67), CodedColour(95, 62));
    // Nothing left of the text or above it.
    EXPECT_EQ(canvas.getPixelAt(16, 60).getAlpha(), 0);
    EXPECT_EQ(canvas.getPixelAt(30, 52).getAlpha(), 0);
}

TEST(BitmapFontDrawing, FontFlagAndTypeChooseTheSheet)
{
    CodedSheets sheets;
    // A marker pixel on the MIDI-CC sheet tells the two sheets apart.
    sheets.images.FindImage(fid_glyphsMidiCC)->setPixelAt(16, 64, juce::Colours::magenta);
    for (int iFlag : {0, 1, 7})
    {
        juce::Image canvas = MakeBlankCanvas(48, 16);
        juce::Graphics g(canvas);
        RenderTextCentred(g, "A", 0, 0, 48, iFlag, &sheets.images);
        const int iStart = (48 - (6 - 2)) / 2 - 2;
        EXPECT_EQ(canvas.getPixelAt(iStart, 0) == juce::Colours::magenta, iFlag != 0) << iFlag;
    }
    for (RenderFontType sft : {sft_control, sft_midi_cc})
    {
        juce::Image canvas = MakeBlankCanvas(20, 16);
        juce::Graphics g(canvas);
        RenderText(g, "A", 2, 0, sft, &sheets.images);
        EXPECT_EQ(canvas.getPixelAt(2, 0) == juce::Colours::magenta, sft == sft_midi_cc);
    }
}

TEST(BitmapFontDrawing, DigitsLandRightAlignedAndMissingSheetsDrawNothing)
{
    CodedSheets sheets;
    juce::Image canvas = MakeBlankCanvas(30, 10);
    {
        juce::Graphics g(canvas);
        RenderDigits(g, "7%", 26, 3, &sheets.images);
    }
    EXPECT_EQ(canvas.getPixelAt(21, 3), CodedColour(49, 0));   // "%" from strip x 49
    EXPECT_EQ(canvas.getPixelAt(25, 7), CodedColour(53, 4));
    EXPECT_EQ(canvas.getPixelAt(16, 3), CodedColour(34, 0));   // "7" from strip x 34
    EXPECT_EQ(canvas.getPixelAt(20, 3).getAlpha(), 0);         // the gap
    EXPECT_EQ(canvas.getPixelAt(26, 3).getAlpha(), 0);

    CImageManager empty;
    juce::Image untouched = MakeBlankCanvas(48, 20);
    {
        juce::Graphics g(untouched);
        RenderTextCentred(g, "0.5", 0, 0, 48, 0, &empty);
        RenderDigits(g, "12", 40, 0, &empty);
        RenderUltraText(g, "Open", 0, 0, nullptr);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(untouched.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
}

TEST(BitmapFontDrawing, RenderTextLeavesTheGraphicsWhiteAndThirteenPoint)
{
    CodedSheets sheets;
    juce::Image canvas = MakeBlankCanvas(10, 10);
    juce::Graphics g(canvas);
    g.setColour(juce::Colours::red);
    g.setFont(20.0f);
    RenderText(g, "1", 0, 0, sft_control, &sheets.images);
    EXPECT_EQ(g.getCurrentFont().getHeight(), 13.0f);
    // The colour is not readable from a Graphics: fill with it and look.
    g.fillRect(0, 0, 1, 1);
    EXPECT_EQ(canvas.getPixelAt(0, 0), juce::Colours::white);
}
