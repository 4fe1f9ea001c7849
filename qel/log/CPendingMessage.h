// Holds the first error of an operation as a language id (and an optional
// argument) until the host-facing processor reports it.
#pragma once

#include <juce_core/juce_core.h>

class CPendingMessage
{
public:
    CPendingMessage();

    // Ignored while another id is pending: the first failure names the reason.
    void Post(int iId);
    void PostWithArgument(int iId, const juce::String& strArgument);
    // Shows the pending text in a box (editor open) or prints it; then
    // nothing is pending.
    void Report(bool bEditorOpen);

private:
    // Held only to read or change the two fields, never while a box is shown.
    juce::CriticalSection m_Lock;
    int m_iId = 0;
    juce::String m_strArgument;
};
