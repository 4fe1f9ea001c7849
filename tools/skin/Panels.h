// The product's panel background, the about box's image and the standalone
// application's icon.
#pragma once

#include <juce_graphics/juce_graphics.h>

juce::Image DrawPanelBackground();
juce::Image DrawAboutImage();
// 256 x 256: the product's mark on a tile of the panel's colours.
juce::Image DrawApplicationIcon();
