// The engine's DSP load as a bar with a percentage, smoothed once per
// repaint: it rises by a tenth and falls by half of the difference, and
// drops to zero below one percent.
#pragma once

#include "qel/widget/CQELWidget.h"

class CQELCPUMeter : public CQELWidget
{
public:
    CQELCPUMeter();

    float GetLevel() const { return m_fLevel; }
    void paint(juce::Graphics& g) override;

    static constexpr float kRise = 0.1f;
    static constexpr float kFall = 0.5f;
    static constexpr float kFloor = 0.01f;
    static constexpr juce::uint32 kBackgroundColour = 0xff222222;
    static constexpr juce::uint32 kBarColour = 0xff585872;

private:
    float m_fLevel = 0.0f;
};
