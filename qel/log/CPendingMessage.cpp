/*
 * Keeps one pending message id and argument under a lock. Posts made while one is pending are
 * dropped, and Report takes and clears the pair before showing or logging it.
 */
#include "qel/log/CPendingMessage.h"

#include "qel/log/qel_messagebox.h"

CPendingMessage::CPendingMessage() = default;

void CPendingMessage::Post(int iId)
{
    PostWithArgument(iId, juce::String());
}

void CPendingMessage::PostWithArgument(int iId, const juce::String& strArgument)
{
    const juce::ScopedLock lock(m_Lock);
    // Id 0 means nothing is pending, so posting 0 is the same as posting nothing.
    if (m_iId != 0)
        return;
    m_iId = iId;
    m_strArgument = strArgument;
}

void CPendingMessage::Report(bool bEditorOpen)
{
    int iId;
    juce::String strArgument;
    {
        const juce::ScopedLock lock(m_Lock);
        iId = m_iId;
        strArgument = m_strArgument;
        m_iId = 0;
        m_strArgument.clear();
    }
    if (iId == 0)
        return;
    if (bEditorOpen)
    {
        // An empty argument selects the plain text, so an argument posted as an empty string is
        // shown as the plain form.
        if (strArgument.isEmpty())
            ShowMessage(iId);
        else
            ShowMessageWithArgument(iId, strArgument);
    }
    else
    {
        if (strArgument.isEmpty())
            LogMessage(iId);
        else
            LogMessageWithArgument(iId, strArgument);
    }
}
