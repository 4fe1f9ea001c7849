// The fixed sizes, offsets, boxes and the one colour with which the widgets
// lay out their images and texts on the framework's skin. A box is x, y,
// width, height, where -1 means the widget does not use that value.
#pragma once

#include <cstdint>

struct SkinSize
{
    int iWidth;
    int iHeight;
};

struct SkinPoint
{
    int iX;
    int iY;
};

struct SkinBox
{
    int iX;
    int iY;
    int iWidth;
    int iHeight;
};

struct SkinColour
{
    std::uint8_t uRed;
    std::uint8_t uGreen;
    std::uint8_t uBlue;
    float fAlpha;
};

SkinSize GetSkinRotarySize();
SkinSize GetSkinRotaryFrameSize();
SkinPoint GetSkinRotaryFrameOffset();
SkinBox GetSkinRotaryTextBox();

SkinSize GetSkinButtonSize();
SkinSize GetSkinButtonImageSize();
SkinPoint GetSkinButtonImageOffset();
SkinBox GetSkinButtonTextBox();
SkinBox GetSkinButtonLearnBox();
SkinColour GetSkinButtonLearnColour();

SkinSize GetSkinComboSize();
SkinSize GetSkinComboImageSize();
SkinPoint GetSkinComboImageOffset();
SkinBox GetSkinComboLearnTextBox();
SkinBox GetSkinComboTextBox();

SkinSize GetSkinVUSize();
// The VU background is drawn at this size, so it does not show.
SkinSize GetSkinVUBackgroundSize();
SkinPoint GetSkinVUBackgroundOffset();
SkinSize GetSkinVULevelSize();
SkinPoint GetSkinVULevelOffset();
