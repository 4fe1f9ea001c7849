// A plug-in core of the test product in a home folder of its own: message
// boxes are recorded instead of shown, the launcher records instead of
// launching, and the all-users preferences location is a path no one can
// create, so only the test's own home folder is ever read or written.
#pragma once

#include "qel/log/qel_messagebox.h"
#include "qel/plugin/CQELCore.h"
#include "qel/plugin/qel_preferences.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class CoreFixture : public ::testing::Test
{
public:
    static std::vector<std::string> s_vShown;
    static std::vector<std::string> s_vLaunched;

protected:
    CoreFixture();
    ~CoreFixture() override;

    // The user's preferences file of this home folder.
    juce::File PreferencesFile() const;
    // Writes a preferences file holding these keys and values.
    void WritePreferences(const std::vector<std::pair<std::string, std::string>>& vValues) const;
    // Points HOME below a regular file, where no folder can be made.
    void MakeHomeUnwritable();

    std::unique_ptr<CQELCore> MakeCore();
    // One block of silence or a constant, stereo, with the given MIDI.
    void Process(CQELCore& core, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Runs the message loop a little: what was posted to it runs (a choice
    // made in the editor's menus).
    static void RunPostedMessages();

    juce::ScopedJuceInitialiser_GUI m_Juce;
    // The test stands for a host whose loop may show boxes (RunPostedMessages).
    CMessageBoxPlace m_MessageBoxPlace;
    juce::File m_Home;
    std::string m_strOldHome;
};
