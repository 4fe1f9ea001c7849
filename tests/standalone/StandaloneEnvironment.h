// Each test of the standalone application gets a home folder of its own (the
// preferences live there) and no audio server: JACK is told not to start one
// and to look for a server that does not exist.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

class ScopedStandaloneHome
{
public:
    ScopedStandaloneHome()
    {
        m_Home.createDirectory();
        setenv("HOME", m_Home.getFullPathName().toRawUTF8(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_DEFAULT_SERVER", ("velto-absent-" + juce::String(getpid())).toRawUTF8(), 1);
    }
    ~ScopedStandaloneHome() { m_Home.deleteRecursively(); }

    juce::File GetPreferencesFile() const { return m_Home.getChildFile(".Harlun/Velto.xml"); }

private:
    juce::File m_Home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("velto-standalone-home", "");
};
