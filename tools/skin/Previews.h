// Pictures of the skin for the documentation: the panel with its widgets
// drawn, the background beside knob frames, and enlarged crops of the
// panel's captions and of texts drawn from the glyph sheets.
#pragma once

#include <juce_graphics/juce_graphics.h>

class CImageManager;

// The panel as the editor will show it.
juce::Image DrawPanelPreview(const CImageManager& images, const juce::Image& background);
// The background beside the knob strip's frames 0, 128 and 255 at twice
// their size.
juce::Image DrawSkinPreview(const juce::Image& knobs, const juce::Image& background);
// The captions over the shared places, three times their size, above value
// texts from the control sheet and menu and about-box texts from the white
// sheet, each four or three times its size, pixel for pixel.
juce::Image DrawReadingCrops(const CImageManager& images, const juce::Image& background);
