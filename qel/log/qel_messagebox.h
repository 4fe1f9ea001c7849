// Shows a language text in a message box titled with the product name, or
// prints it as a line on standard output.
#pragma once

#include <juce_core/juce_core.h>

// The function that shows a box and returns when the user has closed it;
// replaceable so that a test or a host without a desktop can take the call.
using MessageBoxFunction = void (*)(const juce::String& strTitle, const juce::String& strText);

// Installs a function (null: the native box again); returns the one before.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction pfnShow);

void ShowMessage(int iId);
// Every "@@" in the text is replaced by the argument.
void ShowMessageWithArgument(int iId, const juce::String& strArgument);
void LogMessage(int iId);
void LogMessageWithArgument(int iId, const juce::String& strArgument);
