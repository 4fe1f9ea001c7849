// Test images whose every pixel encodes its own position (red = x, green = y),
// so the pixel found at a destination tells which source pixel was copied.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Opaque; red x & 255, green y & 255, blue x >> 8 (for strips wider than 256).
juce::Image MakeCodedImage(int iWidth, int iHeight);
juce::Colour CodedColour(int x, int y);

// A canvas filled with one colour that no coded pixel has (alpha 0).
juce::Image MakeBlankCanvas(int iWidth, int iHeight);
