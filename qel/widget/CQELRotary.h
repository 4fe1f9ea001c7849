// A knob drawn from a film strip that edits one parameter: drag up or down
// (shift for fine steps), turn the wheel, ctrl- or alt-click for the default;
// stepped knobs snap to a fixed number of values. While MIDI learn is active
// the caption shows the parameter's controller instead of its value.
#pragma once

#include "qel/widget/CQELWidget.h"

#include <atomic>

class CQELRotary : public CQELWidget
{
public:
    CQELRotary();

    // A count below 2 leaves the knob continuous.
    void SetStepCount(int cSteps);
    // The nearest shown value: v itself on a continuous knob, else the step
    // that owns v as a fraction of the top step.
    float Quantise(float fValue) const;
    float GetValue() const { return m_fValue.load(std::memory_order_relaxed); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool SetValue(float fNormalisedValue) override;
    bool RefreshValue() override;

    static constexpr int kFrameCount = 256;
    static constexpr float kDragPerPixel = 0.0075f;
    static constexpr float kFineDragPerPixelStepped = 0.0005f;
    static constexpr float kFineDragPerPixel = 0.0001f;
    static constexpr float kWheelFactor = 0.3f;
    static constexpr float kFineWheelFactor = 0.02f;

private:
    // A drag or wheel step from the value it starts from: the unquantised
    // drag value on a stepped knob, so small moves add up to a step.
    void MoveBy(float fDelta);

    // Written by automation on the audio thread, read by gestures and paint.
    std::atomic<float> m_fValue{0.0f};
    float m_fDragValue = 0.0f;
    bool m_bDragging = false;
    int m_iLastScreenY = 0;
    bool m_bStepped = false;
    int m_cSteps = 0;
};
