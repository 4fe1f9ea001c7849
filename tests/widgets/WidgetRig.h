// Helpers of the widget tests: coordinate-encoded skin images (each pixel's
// colour tells which image and which source pixel it is), painting a widget
// into an image, and synthesised mouse and wheel events.
#pragma once

#include "qel/gui/CImageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Tags of the test images; a pixel's green channel holds tag + x / 256.
enum TestImageTag
{
    tag_filmStrip = 0,
    tag_toggleOn = 60,
    tag_toggleOff = 70,
    tag_togglePressed = 80,
    tag_vuLevel = 90,
    tag_vuOverload = 100,
    tag_controlFont = 110,
    tag_midiFont = 120,
    tag_comboBack = 130,
    tag_voiceSymbol = 140,
    tag_digits = 150,
    tag_whiteFont = 160,
    tag_vuBackground = 170,
    tag_container = 180
};

// Opaque, red = x & 255, green = tag + x / 256, blue = y.
juce::Image MakeCoordinateImage(int nWidth, int nHeight, int iTag);

struct SourcePixel
{
    bool bDrawn;
    int iTag;
    int x;
    int y;
};

// Which test image and which of its pixels landed at (x, y).
SourcePixel DecodePixel(const juce::Image& image, int x, int y);

// An image manager holding every framework image the widgets draw, each
// coordinate-encoded at its real size.
std::unique_ptr<CImageManager> MakeTestImageManager();

// The widget's own paint at its size into a transparent image.
juce::Image PaintWidget(juce::Component& widget);

// Counts a component's repaint requests while it lives: JUCE hands every
// repaint of a visible component to the component's cached image first, and
// the one installed here counts it and stops it there. Makes the component
// visible.
class RepaintCounter
{
public:
    explicit RepaintCounter(juce::Component& component);
    ~RepaintCounter();
    int GetCount() const { return m_cRepaints; }

private:
    juce::Component& m_Component;
    int m_cRepaints = 0;
};

juce::MouseEvent MouseAt(juce::Component& widget, float x, float y,
                         juce::ModifierKeys mods = juce::ModifierKeys());
juce::MouseWheelDetails Wheel(float fDeltaX, float fDeltaY);

// One notch of a wheel as JUCE 7 reports it on Linux.
constexpr float kLinuxWheelNotch = 0.1953125f;

const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
