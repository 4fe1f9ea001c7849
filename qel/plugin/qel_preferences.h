// Where the preferences file lives and how it is opened: "Velto.xml" in the
// maker's folder, ".Harlun" in the user's home folder or "Harlun" in the
// system's folder for all users.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Keys compared without case, XML, saved 25 ms after a change.
juce::PropertiesFile::Options PreferencesOptions();

// The user's file, or the file for all users.
juce::File PreferencesFile(bool bAllUsers);

// Replaces the all-users file (an empty path: the system's again), so that
// a test never reads or writes the machine's own.
void SetAllUsersPreferencesFile(const juce::File& file);
