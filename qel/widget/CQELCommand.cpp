/*
 * Sends the widget's id to the core's command handler, with 0 as the second argument. mouseDown or
 * mouseUp does the sending, as the send-on-press flag chooses. The button draws nothing until
 * SetText turns text on, and then draws the text over a hover fill.
 */
#include "qel/widget/CQELCommand.h"

#include "qel/core/ICommandHandler.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"

void CQELCommand::SetText(const char* szText)
{
    // A null text becomes an empty string but still turns text drawing on.
    m_strText = juce::String::fromUTF8(szText != nullptr ? szText : "");
    m_bShowText = true;
}

void CQELCommand::SetSendOnPress(bool bSendOnPress)
{
    m_bSendOnPress = bSendOnPress;
}

void CQELCommand::mouseEnter(const juce::MouseEvent&)
{
    m_bHover = true;
    repaint();
}

void CQELCommand::mouseExit(const juce::MouseEvent&)
{
    m_bHover = false;
    repaint();
}

void CQELCommand::mouseDown(const juce::MouseEvent&)
{
    if (m_bSendOnPress)
        SendCommand();
}

void CQELCommand::mouseUp(const juce::MouseEvent&)
{
    // Sent on every release, inside the button or not.
    if (!m_bSendOnPress)
        SendCommand();
}

void CQELCommand::SendCommand()
{
    // Without a command handler a click sends nothing.
    if (m_pCommandHandler != nullptr)
        m_pCommandHandler->HandleCommand(m_iWidgetID, 0);
}

void CQELCommand::paint(juce::Graphics& g)
{
    if (!m_bShowText)
        return;
    if (m_bHover)
        g.fillAll(juce::Colour(kHoverColour));
    if (const auto* pSheet = FindImage(fid_glyphsWhite))
    {
        g.setOpacity(1.0f);
        RenderUltraText(g, m_strText, 5, 0, pSheet);
    }
}
