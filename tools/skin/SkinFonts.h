// The generator's faces, loaded from DejaVu's TrueType files so the images
// do not depend on the machine's font configuration.
#pragma once

#include <juce_graphics/juce_graphics.h>

// Loads DejaVuSans.ttf and DejaVuSans-Bold.ttf from the folder; false when
// one is missing.
bool LoadSkinFonts(const juce::File& folder, juce::String& error);

juce::Typeface::Ptr GetSkinTypeface(bool bBold);

// A font of the face whose em is the given number of pixels.
juce::Font SkinFont(bool bBold, float fEmPixels, float fTracking = 0.0f);
