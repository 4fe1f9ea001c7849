// Command button, container and label.
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELLabel.h"

#include "FakeCore.h"
#include "KnobRig.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

namespace
{
using Calls = std::vector<std::string>;

// Walks the pixel grid of a only, so b must be at least as large; every caller passes two paints
// of the same widget size. The first differing pixel ends the scan with false.
bool SameImages(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// True when every pixel has zero alpha, meaning the paint put nothing down at all; an image of
// zero size also counts as blank.
bool IsBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

// Each case checks the call log after the press and again after the release: one "Command 100007
// 0" must appear in total, whichever of press or release sends it and wherever the release lands.
TEST(Command, SendsItsIdOncePerClickOnPressOrOnReleaseAnywhere)
{
    const struct
    {
        bool bSendOnPress;
        float fReleaseX;
        Calls afterPress;
    } cases[] = {
        {true, 5, {"Command 100007 0"}},
        {false, 5, {}},
        {false, 500, {}},   // released outside still sends
    };
    // A fresh core and button per case keep one case's recorded calls out of the next case's
    // comparisons.
    for (const auto& c : cases)
    {
        FakeCore core;
        CQELCommand button;
        button.SetWidgetID(100007);
        button.setBounds(0, 0, 24, 16);
        button.SetSendOnPress(c.bSendOnPress);
        core.Attach(button);
        button.mouseDown(MouseAt(button, 5, 5));
        EXPECT_EQ(core.Calls(), c.afterPress);
        button.mouseUp(MouseAt(button, c.fReleaseX, 5));
        // In press mode the release must add nothing, and in release mode the release adds the
        // only entry, so both end with the same single line.
        EXPECT_EQ(core.Calls(), Calls{"Command 100007 0"});

        // With the interfaces cleared, a second full click must reach nothing, so the log still
        // holds the one command from before.
        button.ClearInterfaces();
        button.mouseDown(MouseAt(button, 5, 5));
        button.mouseUp(MouseAt(button, 5, 5));
        EXPECT_EQ(core.Calls().size(), 1u);
    }
}

TEST(Command, DrawsNothingUntilItHasATextThenHoverAndText)
{
    auto pImages = MakeTestImageManager();
    CQELCommand button;
    button.SetImageManager(pImages.get());
    button.setBounds(0, 0, 40, 16);
    // Hover is entered while the button has no text, and the paint must still be blank, so hover
    // alone draws nothing.
    button.mouseEnter(MouseAt(button, 5, 5));
    EXPECT_TRUE(IsBlank(PaintWidget(button)));

    button.SetText("File");
    auto image = PaintWidget(button);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(CQELCommand::kHoverColour));
    // White-sheet glyphs from x 5; "F" is code 70, cell (96, 64).
    EXPECT_EQ(DecodePixel(image, 5, 0), (SourcePixel{true, tag_whiteFont, 96, 64}));
    // After the exit the hover fill is gone, so pixel (0, 0) is no longer drawn from any sheet,
    // while the glyph at x 5 still comes from the white font.
    button.mouseExit(MouseAt(button, 50, 5));
    image = PaintWidget(button);
    EXPECT_FALSE(DecodePixel(image, 0, 0).bDrawn);
    EXPECT_EQ(DecodePixel(image, 5, 0).iTag, tag_whiteFont);
}

TEST(Container, StylesDrawNothingAnImageOrABox)
{
    auto pImages = MakeTestImageManager();
    // A non-zero image id is applied instead of a style, and SetStyle is then never called, so
    // each paint exercises one path only.
    auto paint = [&pImages](int iStyle, int iImage) {
        CQELContainer container;
        container.SetImageManager(pImages.get());
        container.setBounds(0, 0, 8, 6);
        if (iImage != 0)
            container.SetImage(iImage);
        else
            container.SetStyle(iStyle);
        return PaintWidget(container);
    };

    // Styles 0, 5 and 1 and an image id the manager lacks all leave the 8 by 6 paint fully
    // transparent.
    EXPECT_TRUE(IsBlank(paint(0, 0)));
    EXPECT_TRUE(IsBlank(paint(5, 0)));
    EXPECT_TRUE(IsBlank(paint(1, 0)));
    EXPECT_TRUE(IsBlank(paint(0, 12345)));   // an image the manager does not hold

    // An image is stretched over the whole widget (its outermost pixels are
    // resampled against the edge).
    juce::Image solid(juce::Image::ARGB, 1, 22, false);
    solid.clear(solid.getBounds(), juce::Colours::orange);
    pImages->AddImage(new juce::Image(solid), 43);
    const auto stretched = paint(0, 43);
    for (const auto& corner : {juce::Point<int>(1, 1), juce::Point<int>(6, 1), juce::Point<int>(1, 4), juce::Point<int>(6, 4)})
        EXPECT_EQ(stretched.getPixelAt(corner.x, corner.y), juce::Colours::orange) << corner.toString();

    const auto framed = paint(2, 0);
    // Styles 2 and 3 must paint identical pixels, and the interior point (3, 3) carries the box
    // fill colour.
    EXPECT_TRUE(SameImages(framed, paint(3, 0)));
    EXPECT_EQ(framed.getPixelAt(3, 3), juce::Colour(CQELContainer::kBoxFillColour));

    const auto filled = paint(4, 0);
    // (0, 0) and (7, 5) are the opposite corner pixels of the 8 by 6 widget, so style 4 fills it
    // edge to edge.
    EXPECT_EQ(filled.getPixelAt(0, 0), juce::Colour(CQELContainer::kFilledColour));
    EXPECT_EQ(filled.getPixelAt(7, 5), juce::Colour(CQELContainer::kFilledColour));
}

TEST(Label, DrawsItsTextFromTheWhiteSheet)
{
    auto pImages = MakeTestImageManager();
    CQELLabel label;
    label.SetImageManager(pImages.get());
    label.setBounds(0, 0, 60, 16);
    EXPECT_TRUE(IsBlank(PaintWidget(label)));
    label.SetText("Ab");
    const auto image = PaintWidget(label);
    // "A" (code 65, cell 16, 64) at x 0 advances 6, then "b" (code 98, cell 32, 96).
    EXPECT_EQ(DecodePixel(image, 0, 0), (SourcePixel{true, tag_whiteFont, 16, 64}));
    EXPECT_EQ(DecodePixel(image, 6, 0), (SourcePixel{true, tag_whiteFont, 32, 96}));
}
