/*
 * Returns the skin's fixed widget sizes, offsets, boxes and learn colour, one constant per
 * function, for the widgets to lay out their images and texts.
 */
#include "qel/lookandfeel/SkinMetrics.h"

SkinSize GetSkinRotarySize() { return {48, 68}; }
SkinSize GetSkinRotaryFrameSize() { return {48, 48}; }
SkinPoint GetSkinRotaryFrameOffset() { return {0, 0}; }
// The text starts at y 53, five pixels below the 48-pixel frame, in the 20 pixels left of the
// 68-pixel rotary.
SkinBox GetSkinRotaryTextBox() { return {0, 53, 48, -1}; }

SkinSize GetSkinButtonSize() { return {23, 23}; }
SkinSize GetSkinButtonImageSize() { return {23, 23}; }
SkinPoint GetSkinButtonImageOffset() { return {0, 0}; }
SkinBox GetSkinButtonTextBox() { return {0, 5, 22, -1}; }
SkinBox GetSkinButtonLearnBox() { return {1, 1, 21, 21}; }
SkinColour GetSkinButtonLearnColour() { return {0, 0, 0, 0.8f}; }

SkinSize GetSkinComboSize() { return {67, 16}; }
SkinSize GetSkinComboImageSize() { return {67, 16}; }
SkinPoint GetSkinComboImageOffset() { return {0, 0}; }
SkinBox GetSkinComboLearnTextBox() { return {0, 1, 67, -1}; }
SkinBox GetSkinComboTextBox() { return {3, 1, -1, -1}; }

SkinSize GetSkinVUSize() { return {5, 63}; }
SkinSize GetSkinVUBackgroundSize() { return {0, 0}; }
SkinPoint GetSkinVUBackgroundOffset() { return {0, 0}; }
SkinSize GetSkinVULevelSize() { return {3, 63}; }
// A 3-pixel level at x 1 in the 5-pixel VU leaves one pixel on each side.
SkinPoint GetSkinVULevelOffset() { return {1, 0}; }
