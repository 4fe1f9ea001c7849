// A two-state toggle for one parameter: a click flips it (sent on release,
// also when released outside, which sends the unchanged state), ctrl- or
// alt-click sets the default. While MIDI learn is active it shows the
// controller, and a click only names the parameter as the learn target.
#pragma once

#include "qel/widget/CQELWidget.h"

#include <atomic>

class CQELButton : public CQELWidget
{
public:
    CQELButton();

    bool IsOn() const { return m_bOn.load(std::memory_order_relaxed); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    bool SetValue(float fNormalisedValue) override;
    bool RefreshValue() override;


private:
    // Written by automation on the audio thread.
    std::atomic<bool> m_bOn{false};
    bool m_bResetGesture = true;
    bool m_bPressed = false;
};
