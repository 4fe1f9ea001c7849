// The about box: its lines, where they are drawn, its own images and the
// click that closes it.
#include "EditorFixture.h"
#include "WidgetRig.h"
#include "qel/editor/CAboutDialogComponent.h"
#include "qel/editor/CQELModalDialogWindow.h"
#include "qel/lookandfeel/BitmapFont.h"

TEST(AboutBox, TextHoldsTheVersionLinesThenCreditsAndAddresses)
{
    const juce::StringArray lines =
        juce::StringArray::fromTokens(CAboutDialogComponent::BuildText("1.2.5"), "\n", "");
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "Version 1.0.1");
    EXPECT_EQ(lines[1], "Interface engine 1.4.2 ");
    EXPECT_EQ(lines[2], "Audio engine 1.2.5");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_TRUE(lines[8].startsWith("website: "));
    EXPECT_TRUE(lines[9].startsWith("email: "));
    // Every line fits the label's width in the white font.
    for (const auto& line : lines)
        EXPECT_LE(GetUltraTextWidth(line), CAboutDialogComponent::kWidth - 20) << line;
}

TEST(AboutBox, DrawsEachLineThirteenPixelsBelowTheLastFromItsOwnCopyOfTheSheet)
{
    auto pImages = MakeTestImageManager();
    CAboutDialogComponent about("1.2.5", pImages.get());
    // The editor that lent the sheet goes away before the box is drawn.
    pImages.reset();
    EXPECT_EQ(about.getWidth(), 330);
    EXPECT_EQ(about.getHeight(), 250);
    const auto& label = about.GetLabel();
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(9, 58, 310, 240));
    EXPECT_EQ(label.getName(), "InfoDetails");
    bool bClicks = true;
    bool bChildClicks = true;
    label.getInterceptsMouseClicks(bClicks, bChildClicks);
    EXPECT_FALSE(bClicks);
    EXPECT_FALSE(bChildClicks);

    const juce::Image image = about.createComponentSnapshot(about.getLocalBounds());
    // Line 0 starts with 'V' (code 86), line 4 (the credits) at y 58 + 52 = 110.
    const SourcePixel v = DecodePixel(image, 9, 58);
    EXPECT_EQ(v.iTag, tag_whiteFont);
    EXPECT_EQ(v.x, (86 & 15) * 16);
    EXPECT_EQ(v.y, 86 & 0xf0);
    const juce::String credit =
        juce::StringArray::fromTokens(CAboutDialogComponent::BuildText("1.2.5"), "\n", "")[4];
    const juce::juce_wchar c = credit[0];
    const SourcePixel first = DecodePixel(image, 9, 110);
    EXPECT_EQ(first.iTag, tag_whiteFont);
    EXPECT_EQ(first.x, static_cast<int>(c & 15) * 16);
    EXPECT_EQ(first.y, static_cast<int>(c & 0xf0));
    // The empty line 3 (y 97 to 109) draws no glyph.
    EXPECT_NE(DecodePixel(image, 9, 100).iTag, tag_whiteFont);
}

TEST(AboutBox, AClickAnywhereClosesItsDialogWithOne)
{
    REQUIRE_DISPLAY();
    for (const bool bOnText : {false, true})
    {
        CAboutDialogComponent about("1.2.5", nullptr);
        ScriptedModalLoops loops;
        loops.m_Action = [&](juce::Component& window) {
            auto* pAbout = FindContent<CAboutDialogComponent>(window);
            // Clicks on the text reach the box, as the label takes none.
            const juce::Point<int> at = bOnText ? juce::Point<int>(20, 70) : juce::Point<int>(300, 20);
            EXPECT_EQ(pAbout->getComponentAt(at), pAbout);
            pAbout->mouseUp(MouseAt(*pAbout, static_cast<float>(at.x), static_cast<float>(at.y)));
        };
        EXPECT_EQ(CQELModalDialogWindow::RunModal("About Velto", about, juce::Colour(0xffc0c0c0), true, false, false),
                  1);
    }
}
