/*
 * Checks each skin metric getter against the skin's fixed geometry. Each size, point and box is
 * turned into a string by an overload of Text, so one table of name, formatted value and expected
 * string compares them all in one loop. The learn colour is then checked field by field.
 */
#include "qel/lookandfeel/SkinMetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Width and height joined by an x: a size of 48 by 68 gives "48x68".
std::string Text(SkinSize size)
{
    return std::to_string(size.iWidth) + "x" + std::to_string(size.iHeight);
}

std::string Text(SkinPoint point)
{
    return "(" + std::to_string(point.iX) + "," + std::to_string(point.iY) + ")";
}

// X, Y, width and height joined by commas with no brackets, so a box of 0, 53, 48, -1 reads
// "0,53,48,-1".
std::string Text(SkinBox box)
{
    return std::to_string(box.iX) + "," + std::to_string(box.iY) + "," + std::to_string(box.iWidth) + ","
           + std::to_string(box.iHeight);
}

} // namespace

TEST(SkinMetrics, EveryMetricHasTheSkinsValue)
{
    // Each value is formatted as the array is built, so every getter runs before the first
    // comparison.
    const struct
    {
        const char* szName;
        std::string value;
        const char* szExpected;
    } metrics[] = {
        {"RotarySize", Text(GetSkinRotarySize()), "48x68"},
        {"RotaryFrameSize", Text(GetSkinRotaryFrameSize()), "48x48"},
        {"RotaryFrameOffset", Text(GetSkinRotaryFrameOffset()), "(0,0)"},
        {"RotaryTextBox", Text(GetSkinRotaryTextBox()), "0,53,48,-1"},
        {"ButtonSize", Text(GetSkinButtonSize()), "23x23"},
        {"ButtonImageSize", Text(GetSkinButtonImageSize()), "23x23"},
        {"ButtonImageOffset", Text(GetSkinButtonImageOffset()), "(0,0)"},
        {"ButtonTextBox", Text(GetSkinButtonTextBox()), "0,5,22,-1"},
        {"ButtonLearnBox", Text(GetSkinButtonLearnBox()), "1,1,21,21"},
        {"ComboSize", Text(GetSkinComboSize()), "67x16"},
        {"ComboImageSize", Text(GetSkinComboImageSize()), "67x16"},
        {"ComboImageOffset", Text(GetSkinComboImageOffset()), "(0,0)"},
        {"ComboLearnTextBox", Text(GetSkinComboLearnTextBox()), "0,1,67,-1"},
        {"ComboTextBox", Text(GetSkinComboTextBox()), "3,1,-1,-1"},
        {"VUSize", Text(GetSkinVUSize()), "5x63"},
        {"VUBackgroundSize", Text(GetSkinVUBackgroundSize()), "0x0"},
        {"VUBackgroundOffset", Text(GetSkinVUBackgroundOffset()), "(0,0)"},
        {"VULevelSize", Text(GetSkinVULevelSize()), "3x63"},
        {"VULevelOffset", Text(GetSkinVULevelOffset()), "(1,0)"},
    };
    // The metric's name goes into the failure message, so a mismatch says which getter it came
    // from.
    for (const auto& metric : metrics)
        EXPECT_EQ(metric.value, metric.szExpected) << metric.szName;

    // The colour channels are compared exactly, but the alpha is a float and is compared with
    // EXPECT_FLOAT_EQ.
    const SkinColour learn = GetSkinButtonLearnColour();
    EXPECT_EQ(learn.uRed, 0);
    EXPECT_EQ(learn.uGreen, 0);
    EXPECT_EQ(learn.uBlue, 0);
    EXPECT_FLOAT_EQ(learn.fAlpha, 0.8f);
}
