// A text button that sends its own widget id to the core as a command, on
// press (buttons that open menus, so the menu opens while the button is still
// down) or on release, wherever the release happens. Draws nothing until it
// has a text.
#pragma once

#include "qel/widget/CQELWidget.h"

class CQELCommand : public CQELWidget
{
public:
    void SetText(const char* szText);
    void SetSendOnPress(bool bSendOnPress);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    static constexpr juce::uint32 kHoverColour = 0xff585c89;

private:
    void SendCommand();

    bool m_bSendOnPress = false;
    juce::String m_strText;
    bool m_bShowText = false;
    bool m_bHover = false;
};
