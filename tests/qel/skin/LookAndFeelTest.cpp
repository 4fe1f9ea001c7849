/*
 * Checks CQELLookAndFeel by painting its menu, button, scrollbar, tick box, text editor and menu
 * bar drawing into small ARGB images and reading the pixels back. Expected colours are kMenuGrey,
 * kHighlight, black and white, compared exactly or, where glyphs are composited, with Near's
 * per-channel tolerance. Menu text is checked cell by cell through ExpectCellAt against the
 * embedded glyph sheets that DecodeEmbedded loads. Each test builds its own look-and-feel; only
 * the file browser test installs it as the default, and it clears that default again before the
 * look-and-feel is destroyed.
 */
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/CQELLookAndFeel.h"

#include "CodedImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace
{

// The menu background colour, which the colour table also sets for more than one id.
const juce::Colour kMenuGrey(0xff343434);
// The fill behind a hovered menu item or an open menu-bar title.
const juce::Colour kHighlight(0xff585c89);

// Returns an invalid Image when the framework holds no data for the id, which the popup test
// asserts against before comparing.
juce::Image DecodeEmbedded(int iID)
{
    int cbData = 0;
    const void* pData = GetFrameworkImageData(iID, &cbData);
    return pData != nullptr ? juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData)) : juce::Image();
}

// Allows 2 levels per channel, absorbing the rounding of compositing a glyph over a background.
bool Near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2
           && std::abs(a.getBlue() - b.getBlue()) <= 2 && std::abs(a.getAlpha() - b.getAlpha()) <= 2;
}

// A one-character menu item: every pixel of the character's cell, composited
// over the background, lands at (16 + dx, -1 + dy).
void ExpectCellAt(const juce::Image& canvas, const juce::Image& sheet, int iCode, juce::Colour background)
{
    // Sheets hold 16 cells of 16 pixels per row: for 'O', code 79 or 0x4F, the cell is at x 15 *
    // 16 = 240 and y 0x40 = 64.
    const int iCellX = (iCode & 15) * 16;
    const int iCellY = iCode & 0xf0;
    // Rows 1 to 12 of the 14-pixel item: rows 0 and 13 are the menu's edge.
    for (int dy = 2; dy < 14; ++dy)
        for (int dx = 0; dx < 16; ++dx)
        {
            // The sheet pixel blended over the item's background, as the item is expected to show
            // it; cell row dy lands at canvas row dy - 1.
            const juce::Colour expected = background.overlaidWith(sheet.getPixelAt(iCellX + dx, iCellY + dy));
            ASSERT_TRUE(Near(canvas.getPixelAt(16 + dx, dy - 1), expected))
                << "cell pixel " << dx << ", " << dy << ": "
                << canvas.getPixelAt(16 + dx, dy - 1).toDisplayString(true) << " vs "
                << expected.toDisplayString(true);
        }
}

juce::Image PaintMenuItem(CQELLookAndFeel& lookAndFeel, const juce::String& text, bool bActive,
                          bool bHighlighted, const juce::String& shortcut = {})
{
    // Transparent canvas with the menu background drawn first, then one item that is not a
    // separator but is passed as ticked and with a submenu, which the popup test later finds
    // undrawn.
    juce::Image canvas(juce::Image::ARGB, 60, 14, true);
    juce::Graphics g(canvas);
    lookAndFeel.drawPopupMenuBackground(g, 60, 14);
    lookAndFeel.drawPopupMenuItem(g, canvas.getBounds(), false, bActive, bHighlighted, true, true, text,
                                  shortcut, nullptr, nullptr);
    return canvas;
}

} // namespace

TEST(LookAndFeel, SetsTheSkinColours)
{
    CQELLookAndFeel lookAndFeel;
    const struct
    {
        int iColourID;
        juce::uint32 uARGB;
    } colours[] = {
        {0x1000600, 0xffffffff}, {0x1000900, 0xff585c89}, {0x1000800, 0xff000000}, {0x1000601, 0xffffffff},
        {0x1000102, 0xffffffff}, {0x1000100, 0xff343434}, {0x1001800, 0xff343434}, {0x1001810, 0xffffffff},
        {0x1000281, 0xffffffff}, {0x1000205, 0xff555555}, {0x1000201, 0xff181818}, {0x1000202, 0xff585c89},
        {0x1000203, 0xffffffff},
    };
    for (const auto& colour : colours)
    {
        EXPECT_TRUE(lookAndFeel.isColourSpecified(colour.iColourID));
        // On failure the id is printed in hex, the form the table is written in.
        EXPECT_EQ(lookAndFeel.findColour(colour.iColourID).getARGB(), colour.uARGB)
            << std::hex << colour.iColourID;
    }
}

TEST(LookAndFeel, PopupItemsUseTheWhiteSheetWhenActiveAndTheDarkOneWhenNot)
{
    CQELLookAndFeel lookAndFeel;
    const juce::Image white = DecodeEmbedded(fid_glyphsWhite);
    const juce::Image dark = DecodeEmbedded(fid_glyphsDark);
    ASSERT_TRUE(white.isValid() && dark.isValid());
    // The two sheets must differ in the cell used, or the test proves nothing.
    bool bDiffer = false;
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            bDiffer = bDiffer || white.getPixelAt(240 + dx, 64 + dy) != dark.getPixelAt(240 + dx, 64 + dy);
    ASSERT_TRUE(bDiffer);

    // Same character and background; only the active flag changes which sheet is used.
    ExpectCellAt(PaintMenuItem(lookAndFeel, "O", true, false), white, 'O', kMenuGrey);
    ExpectCellAt(PaintMenuItem(lookAndFeel, "O", false, false), dark, 'O', kMenuGrey);

    const juce::Image highlighted = PaintMenuItem(lookAndFeel, "O", true, true);
    ExpectCellAt(highlighted, white, 'O', kHighlight);
    // The highlight spans x 4 to width - 4 over the menu's black edge and grey.
    EXPECT_EQ(highlighted.getPixelAt(0, 5), juce::Colours::black);
    EXPECT_EQ(highlighted.getPixelAt(3, 5), kMenuGrey);
    EXPECT_EQ(highlighted.getPixelAt(4, 5), kHighlight);
    // With width 60 the highlight's last column is 55, and column 56 shows the grey again.
    EXPECT_EQ(highlighted.getPixelAt(55, 5), kHighlight);
    EXPECT_EQ(highlighted.getPixelAt(56, 5), kMenuGrey);
    // No tick or submenu arrow: the right of the item is plain.
    for (int x = 40; x < 56; ++x)
        for (int y = 1; y < 13; ++y)
            ASSERT_EQ(highlighted.getPixelAt(x, y), kHighlight) << x << ", " << y;

    // A shortcut's text ends 8 pixels inside the item's right edge, from the
    // same sheet: "O" (advance 6) has its cell at x 60 - 8 - 6.
    const juce::Image withShortcut = PaintMenuItem(lookAndFeel, {}, true, false, "O");
    // The same item without a shortcut is the baseline: any pixel that differs is shortcut ink and
    // must lie at x 46 or beyond.
    const juce::Image plain = PaintMenuItem(lookAndFeel, {}, true, false);
    bool bInk = false;
    for (int y = 1; y < 13; ++y)
        for (int x = 0; x < 60; ++x)
            if (withShortcut.getPixelAt(x, y) != plain.getPixelAt(x, y))
            {
                ASSERT_GE(x, 46) << x << ", " << y;
                bInk = true;
            }
    EXPECT_TRUE(bInk);
}

TEST(LookAndFeel, SeparatorIsAnEngravedLineAcrossTheMenu)
{
    CQELLookAndFeel lookAndFeel;
    juce::Image canvas(juce::Image::ARGB, 60, 14, true);
    {
        juce::Graphics g(canvas);
        lookAndFeel.drawPopupMenuBackground(g, 60, 14);
        // Passed as an active, highlighted separator with the text "Hidden"; rows 3 and 9 at x 30
        // staying grey show that neither a highlight nor the text is drawn around the line.
        lookAndFeel.drawPopupMenuItem(g, canvas.getBounds(), true, true, true, false, false, "Hidden", {},
                                      nullptr, nullptr);
    }
    // Dark line centred on y 6, light line on y 7 (lines 1 thick, half = 7).
    EXPECT_LT(canvas.getPixelAt(30, 5).getBrightness(), kMenuGrey.getBrightness());
    EXPECT_GT(canvas.getPixelAt(30, 7).getBrightness(), kMenuGrey.getBrightness());
    EXPECT_EQ(canvas.getPixelAt(30, 3), kMenuGrey);
    EXPECT_EQ(canvas.getPixelAt(30, 9), kMenuGrey);
    EXPECT_EQ(canvas.getPixelAt(4, 7), kMenuGrey);      // starts at 5.5
    EXPECT_EQ(canvas.getPixelAt(55, 7), kMenuGrey);     // ends at width - 5.5
}

TEST(LookAndFeel, IdealPopupItemSizes)
{
    CQELLookAndFeel lookAndFeel;
    // Separators are 50 wide at any height, 6 high, or 10 with a standard height of 21. Text items
    // are 14 high unless given a non-zero standard height, and "Open..." is 27 wider than empty
    // text, the width GetUltraTextWidth gives it in the bitmap font tests.
    const struct
    {
        const char* szText;
        bool bSeparator;
        int iStandardHeight;
        int iWidth;
        int iHeight;
    } cases[] = {
        {"", true, 0, 50, 6},
        {"", true, 21, 50, 10},
        {"Open...", false, 0, 52, 14},
        {"Open...", false, 18, 52, 18},
        {"", false, 0, 25, 14},
    };
    for (const auto& c : cases)
    {
        // Both outputs start at -1 so a call that leaves one of them unset fails.
        int iWidth = -1;
        int iHeight = -1;
        lookAndFeel.getIdealPopupMenuItemSize(c.szText, c.bSeparator, c.iStandardHeight, iWidth, iHeight);
        EXPECT_EQ(iWidth, c.iWidth) << c.szText << " " << c.iStandardHeight;
        EXPECT_EQ(iHeight, c.iHeight) << c.szText << " " << c.iStandardHeight;
    }
}

TEST(LookAndFeel, ButtonBackgroundIgnoresTheAskedColourAndBevelsByState)
{
    CQELLookAndFeel lookAndFeel;
    juce::TextButton button("Store");
    button.setSize(40, 20);
    for (bool bDown : {false, true})
    {
        juce::Image canvas(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(canvas);
        // Red is asked for, but the middle must still be kMenuGrey; only the bevel's light and
        // dark corners change with the down state.
        lookAndFeel.drawButtonBackground(g, button, juce::Colours::red, true, bDown);
        EXPECT_EQ(canvas.getPixelAt(20, 10), kMenuGrey);
        const float fTopLeft = canvas.getPixelAt(0, 0).getBrightness();
        const float fBottomRight = canvas.getPixelAt(39, 19).getBrightness();
        if (bDown)
            EXPECT_LT(fTopLeft, fBottomRight);
        else
            EXPECT_GT(fTopLeft, fBottomRight);
    }
}

TEST(LookAndFeel, ScrollbarDrawsOnlyTheThumb)
{
    CQELLookAndFeel lookAndFeel;
    juce::ScrollBar scrollbar(true);
    EXPECT_EQ(lookAndFeel.getDefaultScrollbarWidth(), 12);

    juce::Image vertical(juce::Image::ARGB, 12, 100, true);
    {
        juce::Graphics g(vertical);
        // A thumb from y 10 of size 20 in a 12-wide track fills x 1 to 10 and y 10 to 29, and the
        // track itself stays transparent.
        lookAndFeel.drawScrollbar(g, scrollbar, 0, 0, 12, 100, true, 10, 20, false, false);
    }
    EXPECT_EQ(vertical.getPixelAt(1, 10), kMenuGrey);
    EXPECT_EQ(vertical.getPixelAt(10, 29), kMenuGrey);
    EXPECT_EQ(vertical.getPixelAt(0, 10).getAlpha(), 0);
    EXPECT_EQ(vertical.getPixelAt(11, 29).getAlpha(), 0);
    EXPECT_EQ(vertical.getPixelAt(5, 9).getAlpha(), 0);
    EXPECT_EQ(vertical.getPixelAt(5, 30).getAlpha(), 0);

    juce::Image horizontal(juce::Image::ARGB, 100, 12, true);
    {
        juce::Graphics g(horizontal);
        // A zero-size thumb at 40 draws nothing; a 5-pixel thumb at 60 fills x 60 to 64 and y 1 to
        // 10.
        lookAndFeel.drawScrollbar(g, scrollbar, 0, 0, 100, 12, false, 40, 0, false, false);
        lookAndFeel.drawScrollbar(g, scrollbar, 0, 0, 100, 12, false, 60, 5, false, false);
    }
    EXPECT_EQ(horizontal.getPixelAt(45, 5).getAlpha(), 0);
    EXPECT_EQ(horizontal.getPixelAt(60, 1), kMenuGrey);
    EXPECT_EQ(horizontal.getPixelAt(64, 10), kMenuGrey);
    EXPECT_EQ(horizontal.getPixelAt(65, 5).getAlpha(), 0);
    EXPECT_EQ(horizontal.getPixelAt(62, 0).getAlpha(), 0);
}

TEST(LookAndFeel, FileBrowserLayoutAndGoUpButton)
{
    CQELLookAndFeel lookAndFeel;
    // The browser builds its children with the default look-and-feel, so the default is set first;
    // the browser's scope closes before the default is cleared and before lookAndFeel itself is
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    {
        juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode
                                               | juce::FileBrowserComponent::canSelectFiles,
                                           juce::File::getSpecialLocation(juce::File::tempDirectory), nullptr,
                                           nullptr);
        browser.setSize(400, 300);
        juce::Component* pList = nullptr;
        juce::Component* pPathBox = nullptr;
        juce::Component* pFileNameBox = nullptr;
        juce::DrawableButton* pUp = nullptr;
        // Children are told apart by type; if there is more than one DrawableButton, the last one
        // found is taken as pUp.
        for (juce::Component* pChild : browser.getChildren())
        {
            if (dynamic_cast<juce::DirectoryContentsDisplayComponent*>(pChild) != nullptr)
                pList = pChild;
            else if (dynamic_cast<juce::ComboBox*>(pChild) != nullptr)
                pPathBox = pChild;
            else if (dynamic_cast<juce::TextEditor*>(pChild) != nullptr)
                pFileNameBox = pChild;
            else if (auto* pButton = dynamic_cast<juce::DrawableButton*>(pChild))
                pUp = pButton;
        }
        ASSERT_TRUE(pList != nullptr && pPathBox != nullptr && pFileNameBox != nullptr && pUp != nullptr);
        // In a 400 by 300 browser the margins are 8: the path box ends at 8 + 354 = 362, the up
        // button spans 368 to 392 = 400 - 8, and the list spans y 30 to 270, above the file-name
        // box at 274.
        EXPECT_EQ(pPathBox->getBounds(), juce::Rectangle<int>(8, 4, 354, 22));
        EXPECT_EQ(pUp->getBounds(), juce::Rectangle<int>(368, 4, 24, 22));
        EXPECT_EQ(pList->getBounds(), juce::Rectangle<int>(8, 30, 384, 240));
        EXPECT_EQ(pFileNameBox->getBounds(), juce::Rectangle<int>(58, 274, 334, 22));

        EXPECT_EQ(pUp->getName(), "up");
        // The up button is drawn on a button background, in the light and dark greys the
        // look-and-feel gives it.
        EXPECT_EQ(pUp->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_EQ(pUp->findColour(juce::TextButton::buttonColourId), juce::Colour(0xffd3d3d3));
        EXPECT_EQ(pUp->findColour(juce::TextButton::buttonOnColourId), juce::Colour(0xff555555));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(LookAndFeel, TickBoxTickIsBlackWhenEnabledAndGreyWhenNot)
{
    CQELLookAndFeel lookAndFeel;
    juce::ToggleButton toggle;
    // Count the pixels by colour (anti-aliased pixels keep their colour with
    // less alpha): the outline is drawn in the current colour, set to red.
    auto paint = [&](bool bTicked, bool bEnabled) {
        juce::Image canvas(juce::Image::ARGB, 18, 18, true);
        juce::Graphics g(canvas);
        g.setColour(juce::Colours::red);
        lookAndFeel.drawTickBox(g, toggle, 0.0f, 0.0f, 18.0f, 18.0f, bTicked, bEnabled, false, false);
        int cBlack = 0;
        int cGrey = 0;
        int cRed = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
            {
                const juce::Colour c = canvas.getPixelAt(x, y);
                // Faint anti-aliased edge pixels are left out, so only clear strokes are counted.
                if (c.getAlpha() < 64)
                    continue;
                const int r = c.getRed();
                const int gr = c.getGreen();
                const int b = c.getBlue();
                cBlack += r < 16 && gr < 16 && b < 16 ? 1 : 0;
                cGrey += std::abs(r - 0x80) < 8 && std::abs(gr - 0x80) < 8 && std::abs(b - 0x80) < 8 ? 1 : 0;
                cRed += r > 200 && gr < 40 && b < 40 ? 1 : 0;
            }
        return std::array<int, 3>{cBlack, cGrey, cRed};
    };
    // Ticked and enabled: a black tick and the red outline, with no grey.
    const auto enabled = paint(true, true);
    EXPECT_GT(enabled[0], 3);
    EXPECT_EQ(enabled[1], 0);
    EXPECT_GT(enabled[2], 10);
    // Ticked but disabled: the tick turns grey and no black remains.
    const auto disabled = paint(true, false);
    EXPECT_EQ(disabled[0], 0);
    EXPECT_GT(disabled[1], 3);
    // Unticked: no tick in either colour, yet the outline is still drawn.
    const auto unticked = paint(false, true);
    EXPECT_EQ(unticked[0] + unticked[1], 0);
    EXPECT_GT(unticked[2], 10);
}

TEST(LookAndFeel, TextEditorOutlineOnlyWhileEnabled)
{
    CQELLookAndFeel lookAndFeel;
    juce::TextEditor editor;
    for (bool bEnabled : {true, false})
    {
        // Only the editor's enabled state changes between the two passes.
        editor.setEnabled(bEnabled);
        juce::Image canvas(juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g(canvas);
            lookAndFeel.drawTextEditorOutline(g, 40, 20, editor);
        }
        // Line 4 centred on the edge: the middle of the left edge is grey.
        EXPECT_EQ(canvas.getPixelAt(0, 10) == kMenuGrey, bEnabled);
        // The middle of the canvas stays transparent in both passes, so the outline draws no fill.
        EXPECT_EQ(canvas.getPixelAt(20, 10).getAlpha(), 0);
    }
}

// The standalone window's menu bar: the menus' grey with a black base line,
// white titles, and the highlight under an open or hovered title.
TEST(LookAndFeel, MenuBarTitlesAreWhiteOnTheMenusGrey)
{
    CQELLookAndFeel lookAndFeel;
    juce::MenuBarComponent bar;
    bar.setSize(200, 20);
    juce::Image canvas(juce::Image::ARGB, 60, 20, true);
    // Scans rows 0 to 18 only, leaving out the black base line at row 19.
    auto brightest = [&canvas](int xFrom, int xTo) {
        float fBrightest = 0.0f;
        for (int y = 0; y < 19; ++y)
            for (int x = xFrom; x < xTo; ++x)
                fBrightest = std::max(fBrightest, canvas.getPixelAt(x, y).getBrightness());
        return fBrightest;
    };
    {
        juce::Graphics g(canvas);
        // The mouse is away from the bar, and the item is neither hovered nor open.
        lookAndFeel.drawMenuBarBackground(g, 60, 20, false, bar);
        lookAndFeel.drawMenuBarItem(g, 60, 20, 0, "File", false, false, false, bar);
    }
    EXPECT_EQ(canvas.getPixelAt(1, 1), kMenuGrey);
    EXPECT_EQ(canvas.getPixelAt(30, 19), juce::Colours::black);
    EXPECT_GT(brightest(10, 50), 0.9f) << "the title is drawn in white";

    // Cleared so that the second paint is judged on its own.
    canvas.clear(canvas.getBounds());
    {
        juce::Graphics g(canvas);
        lookAndFeel.drawMenuBarBackground(g, 60, 20, true, bar);
        // Now hovered, open and with the mouse over the bar: the grey gives way to the highlight.
        lookAndFeel.drawMenuBarItem(g, 60, 20, 0, "File", true, true, true, bar);
    }
    EXPECT_EQ(canvas.getPixelAt(1, 1), kHighlight);
    EXPECT_GT(brightest(10, 50), 0.9f);
}
