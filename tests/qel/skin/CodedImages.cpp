/*
 * Builds position-coded test images and blank canvases for the glyph drawing tests.
 */
#include "CodedImages.h"

// Example: x 300, y 5 gives red 44, green 5, blue 1, alpha 255.
juce::Colour CodedColour(int x, int y)
{
    return juce::Colour(static_cast<juce::uint8>(x & 255), static_cast<juce::uint8>(y & 255),
                        static_cast<juce::uint8>(x >> 8), static_cast<juce::uint8>(255));
}

juce::Image MakeCodedImage(int iWidth, int iHeight)
{
    juce::Image image(juce::Image::ARGB, iWidth, iHeight, false);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            image.setPixelAt(x, y, CodedColour(x, y));
    return image;
}

juce::Image MakeBlankCanvas(int iWidth, int iHeight)
{
    return juce::Image(juce::Image::ARGB, iWidth, iHeight, true);
}
