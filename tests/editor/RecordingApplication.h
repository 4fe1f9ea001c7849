// A JUCE application object for the test program's lifetime of one test: it
// is the running application that menus and windows ask to quit, and counts
// the requests instead of stopping the message loop.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RecordingApplication : public juce::JUCEApplication
{
public:
    int m_cQuitRequests = 0;

    void systemRequestedQuit() override { ++m_cQuitRequests; }
    const juce::String getApplicationName() override { return "Test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};
