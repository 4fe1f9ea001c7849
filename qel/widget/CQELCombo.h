// A choice among the values the core's describer names for one parameter:
// a click opens a menu of them (through the editor's popup-menu hook), the
// wheel steps through them, ctrl- or alt-click sets the default. A parameter
// with no values keeps index 0 and sends nothing.
#pragma once

#include "qel/widget/CQELWidget.h"

#include <atomic>

class CQELCombo : public CQELWidget
{
public:
    CQELCombo();

    int GetSelected() const { return m_iSelected.load(std::memory_order_relaxed); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool SetValue(float fNormalisedValue) override;
    bool RefreshValue() override;


private:
    int GetValueCount() const;
    // Sends the choice as a normalised value; nothing when there are no values.
    void SendSelected(int cValues);
    // The describer's values as items 1 to n.
    juce::PopupMenu BuildMenu(int cValues) const;

    // Written by automation on the audio thread.
    std::atomic<int> m_iSelected{0};
};
