// The state an editor reads, empty: no programs, nothing modified, no MIDI
// learn and no controllers, empty parameter texts, a tempo of 120 and no
// stored window. Fakes of the core override only what their test watches.
#pragma once

#include "qel/core/IGetStateValue.h"

#include <juce_gui_extra/juce_gui_extra.h>

class CNullStateValues : public IGetStateValue
{
public:
    int GetProgramCount() override { return 0; }
    void GetCurrentProgramName(char szName[24]) override { szName[0] = 0; }
    int GetCurrentProgram() override { return 0; }
    void SetCurrentProgramName(const char*) override {}
    void GetProgramName(int, char szName[24]) override { szName[0] = 0; }
    bool SelectProgram(int) override { return false; }
    bool IsCurrentProgramModified() override { return false; }
    juce::RecentlyOpenedFilesList& GetRecentFiles() override { return m_RecentFiles; }
    bool IsMidiLearnActive() override { return false; }
    void SetMidiLearnTarget(int) override {}
    int GetParameterController(int) override { return -1; }
    void GetParameterText(int, char szText[16]) override { szText[0] = 0; }
    float GetParameterDefault(int) override { return 0.0f; }
    void SetStandaloneWindow(StandaloneFilterWindow*) override {}
    float GetTempo() override { return 120.0f; }
    void SetTempo(float) override {}
    bool GetWindowState(int*, int*, juce::XmlElement**) override { return false; }
    bool SetWindowState(int, int, const juce::XmlElement*) override { return false; }

private:
    juce::RecentlyOpenedFilesList m_RecentFiles;
};
