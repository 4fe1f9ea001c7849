// The product's panel background, the about box's image and the standalone
// application's icon.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Fails (an invalid image and the reason) when the captions of a row cannot
// be placed apart.
juce::Image DrawPanelBackground(juce::String& error);
juce::Image DrawAboutImage();
// 256 x 256: the product's mark on a tile of the panel's colours.
juce::Image DrawApplicationIcon();
