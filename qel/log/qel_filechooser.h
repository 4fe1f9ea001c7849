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
// Gives the file the save will write: a name chosen without an extension gets
// strExtension (the one the open dialog lists, so the saved file shows
// there). When that file exists, the user is asked, in a box run through the
// modal hook, whether to replace it; declined, the chooser opens again on it.
bool ChooseFileToSave(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      const juce::String& strExtension, juce::File& chosen);
