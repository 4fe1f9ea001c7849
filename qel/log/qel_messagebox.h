// Shows a language text in a message box titled with the product name, or
// prints it as a line on standard output.
#pragma once

#include <juce_core/juce_core.h>

// The function that shows a box and returns when the user has closed it;
// replaceable so that a test or a host without a desktop can take the call.
using MessageBoxFunction = void (*)(const juce::String& strTitle, const juce::String& strText);

// Installs a function (null: the framework's own box again); returns the one
// before. The framework's box runs its modal loop through the modal hook;
// where no box can be shown (no message loop, no display) it shows nothing:
// the text is on standard error already.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction pfnShow);

// The text goes at once to standard error as "<product>: <text>", and its box
// waits until it can be shown safely: on the message thread, outside any
// host's call and the core's construction (CHostCallScope), while a place
// for boxes exists (CMessageBoxPlace), and with no other box up. Boxes are
// shown one at a time in the order they were asked for; a text that is up or
// waiting already is not asked for twice. Asked for where it can be shown, the
// box is shown before the call returns; elsewhere the caller never waits.
void ShowMessage(int iId);
// Every "@@" in the text is replaced by the argument.
void ShowMessageWithArgument(int iId, const juce::String& strArgument);
void LogMessage(int iId);
void LogMessageWithArgument(int iId, const juce::String& strArgument);

// Marks the calling thread as inside a host's call (the core's construction,
// a program change, a state chunk) for the object's lifetime, so that no box
// is made there and none holds the host's call.
class CHostCallScope
{
public:
    CHostCallScope();
    ~CHostCallScope();
    CHostCallScope(const CHostCallScope&) = delete;
    CHostCallScope& operator=(const CHostCallScope&) = delete;
};

// Marks, for the object's lifetime, that the message thread runs a loop where
// a box may be shown (an open editor, whose host pumps its messages); boxes
// kept until then are shown once the loop next runs.
class CMessageBoxPlace
{
public:
    CMessageBoxPlace();
    ~CMessageBoxPlace();
    CMessageBoxPlace(const CMessageBoxPlace&) = delete;
    CMessageBoxPlace& operator=(const CMessageBoxPlace&) = delete;
};
