// Asks the user for a file to open or to save, in a dialog that returns when
// the user has chosen or cancelled; replaceable so that a test or a host
// without a desktop can take the call.
#pragma once

#include <juce_core/juce_core.h>

// True with the chosen file, false when the user cancelled.
using FileChooserFunction = bool (*)(const juce::String& strTitle, const juce::File& initial,
                                     const juce::String& strPattern, bool bSave, juce::File& chosen);

// Installs a function (null: JUCE's native dialog again); returns the one before.
FileChooserFunction SetFileChooserFunction(FileChooserFunction pfnChoose);

// Starts in the initial folder, or the nearest folder above it that exists,
// with no file name filled in.
bool ChooseFileToOpen(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      juce::File& chosen);
// Warns before an existing file is chosen.
bool ChooseFileToSave(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      juce::File& chosen);
