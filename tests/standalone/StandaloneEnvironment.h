// Each test of the standalone application gets a home folder of its own (the
// preferences live there, the all-users file too, so the machine's own is
// never read or written) and no audio server: JACK is told not to start one
// and to look for a server that does not exist.
#pragma once

#include "qel/plugin/qel_preferences.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

class ScopedStandaloneHome
{
public:
    ScopedStandaloneHome()
    {
        m_Home.createDirectory();
        setenv("HOME", m_Home.getFullPathName().toRawUTF8(), 1);
        SetAllUsersPreferencesFile(m_Home.getChildFile("all-users/Velto.xml"));
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", ("velto-absent-" + juce::String(getpid())).toRawUTF8(), 1);
    }
    ~ScopedStandaloneHome()
    {
        SetAllUsersPreferencesFile(juce::File());
        m_Home.deleteRecursively();
    }

    juce::File GetPreferencesFile() const { return m_Home.getChildFile(".Harlun/Velto.xml"); }

private:
    // The process id in the name: tests run side by side in processes of
    // their own and must never share (or delete) one another's home.
    juce::File m_Home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("velto-standalone-home-" + juce::String(getpid()), "");
};
