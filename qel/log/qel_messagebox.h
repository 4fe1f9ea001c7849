// Shows a language text in a message box titled with the product name, or
// prints it as a line on standard output.
#pragma once

#include <juce_core/juce_core.h>

// The function that shows a box and returns when the user has closed it;
// replaceable so that a test or a host without a desktop can take the call.
using MessageBoxFunction = void (*)(const juce::String& strTitle, const juce::String& strText);

// Installs a function (null: the framework's own box again); returns the one
// before. The framework's box runs its modal loop through the modal hook;
// where no box can be shown (no message loop, no display) it
// prints the title and the text as a line on standard error instead.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction pfnShow);

// A box is shown at once on the message thread. Asked for on another thread,
// or inside a host's call (CHostCallScope), it is posted to the message thread
// and shown after the call has returned: the caller never waits for a click.
void ShowMessage(int iId);
// Every "@@" in the text is replaced by the argument.
void ShowMessageWithArgument(int iId, const juce::String& strArgument);
void LogMessage(int iId);
void LogMessageWithArgument(int iId, const juce::String& strArgument);

// Marks the calling thread as inside a host's call (a program change, a state
// chunk) for the object's lifetime, so that no box holds the host's call.
class CHostCallScope
{
public:
    CHostCallScope();
    ~CHostCallScope();
    CHostCallScope(const CHostCallScope&) = delete;
    CHostCallScope& operator=(const CHostCallScope&) = delete;
};
