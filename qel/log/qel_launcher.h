// Opens a document with the system's default application or a web page in
// the default browser. Callers pass only the program's own fixed paths and
// addresses.
#pragma once

#include <juce_core/juce_core.h>

// The function that opens a path or an address, true when an application
// took it; replaceable so that a test or a host without a desktop can take
// the call.
using LaunchFunction = bool (*)(const juce::String& strTarget, bool bIsUrl);

// Installs a function (null: the system's launcher again); returns the one before.
LaunchFunction SetLaunchFunction(LaunchFunction pfnLaunch);

// The system's launcher hands the target, as one argument and through no
// shell, to the first of the desktop's openers ("xdg-open", then
// "sensible-browser") that is installed and does not fail at once. False when
// none is installed or every one failed: no application shows the target.
bool LaunchDocument(const juce::File& file);
bool LaunchWebPage(const juce::URL& url);
