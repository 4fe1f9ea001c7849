// Opens a document with the system's default application or a web page in
// the default browser. Callers pass only the program's own fixed paths and
// addresses: on Linux the default launcher hands them to a shell.
#pragma once

#include <juce_core/juce_core.h>

// The function that opens a path or an address; replaceable so that a test or
// a host without a desktop can take the call.
using LaunchFunction = bool (*)(const juce::String& strTarget, bool bIsUrl);

// Installs a function (null: the system's launcher again); returns the one before.
LaunchFunction SetLaunchFunction(LaunchFunction pfnLaunch);

bool LaunchDocument(const juce::File& file);
bool LaunchWebPage(const juce::URL& url);
