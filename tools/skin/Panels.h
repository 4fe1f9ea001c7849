// The product's panel background and the about box's image.
#pragma once

#include <juce_graphics/juce_graphics.h>

juce::Image DrawPanelBackground();
juce::Image DrawAboutImage();
