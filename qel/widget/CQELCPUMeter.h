// The engine's DSP load as a bar with a percentage, smoothed once per tick of
// the editor's repeated redraw: it rises by a tenth and falls by half of the
// difference, and drops to zero below one percent. It repaints only when the
// bar's length or the percentage changes.
#pragma once

#include "qel/widget/CQELWidget.h"

class CQELCPUMeter : public CQELWidget
{
public:
    CQELCPUMeter();

    float GetLevel() const { return m_fLevel; }
    // Draws the level of the last tick; painting moves nothing.
    void paint(juce::Graphics& g) override;
    // Reads the load, moves the level and repaints when the drawn bar or
    // digits change.
    void RepeatedRedraw() override;

    static constexpr float kRise = 0.1f;
    static constexpr float kFall = 0.5f;
    static constexpr float kFloor = 0.01f;
    static constexpr juce::uint32 kBackgroundColour = 0xff222222;
    static constexpr juce::uint32 kBarColour = 0xff585872;

private:
    // The bar's length in pixels and the percentage shown for a level.
    int BarWidth(float fLevel) const;
    static int Percent(float fLevel);

    float m_fLevel = 0.0f;
};
