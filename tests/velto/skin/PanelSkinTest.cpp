#include "Velto/editor/PanelLayout.h"
#include "Velto/skin/PanelBackground.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

juce::Image DecodeBackground()
{
    int cbData = 0;
    const void* pData = GetPanelBackgroundData(&cbData);
    return juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData));
}

const PanelWidget* FindWidget(int iWidgetID)
{
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.iWidgetID == iWidgetID)
            return &widget;
    return nullptr;
}

} // namespace

TEST(PanelLayout, EveryParameterHasOneWidgetAndSharedPlacesPairUp)
{
    std::set<int> ids;
    std::set<int> parameters;
    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        EXPECT_TRUE(ids.insert(widget.iWidgetID).second) << widget.iWidgetID;
        EXPECT_TRUE(parameters.insert(widget.iParameter).second) << widget.iParameter;
        // A hidden widget shares its place with the named widget shown there.
        int cAtPlace = 0;
        for (const PanelWidget& other : g_rgPanelWidgets)
            if (other.iX == widget.iX && other.iY == widget.iY)
                ++cAtPlace;
        if (widget.bHidden)
        {
            EXPECT_EQ(cAtPlace, 2) << widget.iWidgetID;
        }
        EXPECT_LE(cAtPlace, 2) << widget.iWidgetID;
        EXPECT_EQ(FindPlacePartner(widget) != nullptr, cAtPlace == 2) << widget.iWidgetID;
    }
    EXPECT_EQ(static_cast<int>(parameters.size()), kcParameters);
    EXPECT_EQ(*parameters.rbegin(), kcParameters - 1);

    // The line rows repeat with ids and parameters +12, +24 and y +114, +228.
    const struct
    {
        int iWidgetID;
        int iParameter;
        int iX;
        int iY;
        bool bHidden;
    } spots[] = {
        {20007, 0, 39, 55, false},   {20010, 9, 616, 55, true},    {20009, 8, 577, 84, false},
        {20028, 25, 112, 283, true}, {20030, 27, 253, 312, false}, {20043, 40, 288, 397, true},
        {20047, 45, 630, 397, false}, {20036, 38, 288, 397, false},
    };
    for (const auto& spot : spots)
    {
        const PanelWidget* pWidget = FindWidget(spot.iWidgetID);
        ASSERT_NE(pWidget, nullptr) << spot.iWidgetID;
        EXPECT_EQ(pWidget->iParameter, spot.iParameter) << spot.iWidgetID;
        EXPECT_EQ(pWidget->iX, spot.iX) << spot.iWidgetID;
        EXPECT_EQ(pWidget->iY, spot.iY) << spot.iWidgetID;
        EXPECT_EQ(pWidget->bHidden, spot.bHidden) << spot.iWidgetID;
    }
}

TEST(PanelLayout, ACaptionNamesEveryKnobThatMayShowUnderIt)
{
    // Where two knobs share a place either may be on view, so the caption
    // over it names both, the one shown at first first; elsewhere it is the
    // widget's own name.
    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        ASSERT_NE(widget.szName, nullptr) << widget.iWidgetID;
        const std::string caption = PanelCaption(widget);
        const PanelWidget* pPartner = FindPlacePartner(widget);
        if (pPartner == nullptr)
        {
            EXPECT_EQ(caption, widget.szName);
            continue;
        }
        const PanelWidget& shown = widget.bHidden ? *pPartner : widget;
        const PanelWidget& hidden = widget.bHidden ? widget : *pPartner;
        EXPECT_EQ(caption, std::string(shown.szName) + " / " + hidden.szName) << widget.iWidgetID;
        EXPECT_EQ(caption, PanelCaption(*pPartner));
    }
    EXPECT_EQ(PanelCaption(*FindWidget(20016)), "TRANSPOSE / INTERVAL");
    EXPECT_EQ(PanelCaption(*FindWidget(20031)), "TIME / SYNC RATE");
    EXPECT_EQ(PanelCaption(*FindWidget(20010)), "RATE / SYNC RATE");
}

namespace
{

// The columns of light text in the caption rows over a widget that run
// together around its centre: gaps of a few pixels are the spaces of one
// caption, whose neighbours keep at least ten pixels away.
int CaptionExtent(const juce::Image& background, const PanelWidget& widget)
{
    const int iCentreX = widget.iX + (widget.kind == pwk_rotary ? 24 : 11);
    const auto isLight = [&](int x) {
        for (int y = widget.iY - 12; y < widget.iY - 2; ++y)
            if (background.getPixelAt(x, y).getBrightness() > 0.45f)
                return true;
        return false;
    };
    constexpr int kiSpace = 6;
    int iLeft = iCentreX;
    int iRight = iCentreX;
    for (int x = iCentreX, iGap = 0; x > 0 && iGap <= kiSpace; --x)
        if (isLight(x))
        {
            iLeft = x;
            iGap = 0;
        }
        else
            ++iGap;
    for (int x = iCentreX, iGap = 0; x < background.getWidth() && iGap <= kiSpace; ++x)
        if (isLight(x))
        {
            iRight = x;
            iGap = 0;
        }
        else
            ++iGap;
    return iRight - iLeft + 1;
}

} // namespace

TEST(PanelBackground, DecodesAtItsSizeWithEveryNameOverItsPlace)
{
    const juce::Image background = DecodeBackground();
    ASSERT_TRUE(background.isValid());
    EXPECT_EQ(background.getWidth(), g_iPanelBackgroundWidth);
    EXPECT_EQ(background.getHeight(), g_iPanelBackgroundHeight);

    // Each name is light text in the ten rows above its widget, across its
    // centre; the panel around it is dark.
    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        const int iCentreX = widget.iX + (widget.kind == pwk_rotary ? 24 : 11);
        int cLight = 0;
        for (int y = widget.iY - 12; y < widget.iY - 2; ++y)
            for (int x = iCentreX - 8; x < iCentreX + 8; ++x)
                if (background.getPixelAt(x, y).getBrightness() > 0.6f)
                    ++cLight;
        EXPECT_GE(cLight, 6) << widget.szName << " of " << widget.iWidgetID;
        EXPECT_LT(background.getPixelAt(widget.iX + 24, widget.iY + 24).getBrightness(), 0.3f);
        // Over a shared place the two names run well beyond the knob's 48
        // pixels; one name of these would not.
        if (FindPlacePartner(widget) != nullptr)
        {
            EXPECT_GT(CaptionExtent(background, widget), 60) << widget.iWidgetID;
        }
    }
}
