// What the editor, its widgets, its menus and the standalone window read and
// change of the plug-in's state: programs, parameter texts and defaults, MIDI
// learn, the typed tempo, the recent files and the window's saved state.
#pragma once

namespace juce
{
class RecentlyOpenedFilesList;
class XmlElement;
}

class StandaloneFilterWindow;

class IGetStateValue
{
public:
    virtual ~IGetStateValue() = default;

    virtual int GetProgramCount() = 0;
    // Program names fill and terminate 24-character buffers.
    virtual void GetCurrentProgramName(char szName[24]) = 0;
    virtual int GetCurrentProgram() = 0;
    // Also marks the current program modified, even for an unchanged name.
    virtual void SetCurrentProgramName(const char* szProgramName) = 0;
    virtual void GetProgramName(int iIndex, char szName[24]) = 0;
    virtual bool SelectProgram(int iIndex) = 0;
    virtual bool IsCurrentProgramModified() = 0;
    virtual juce::RecentlyOpenedFilesList& GetRecentFiles() = 0;

    virtual bool IsMidiLearnActive() = 0;
    // The parameter MIDI learn assigns next; while learning it also loses its
    // controller at once.
    virtual void SetMidiLearnTarget(int iParameter) = 0;
    // The controller number 0 to 127, or -1 for none.
    virtual int GetParameterController(int iParameter) = 0;

    // The parameter's text as the editor shows it (16-character buffer).
    virtual void GetParameterText(int iIndex, char szText[16]) = 0;
    // The normalised default.
    virtual float GetParameterDefault(int iIndex) = 0;

    // The window the standalone application shows the plug-in in; plug-in
    // builds have none and ignore it.
    virtual void SetStandaloneWindow(StandaloneFilterWindow* pWindow) = 0;

    // The tempo typed into the editor, in beats per minute.
    virtual float GetTempo() = 0;
    virtual void SetTempo(float fBeatsPerMinute) = 0;

    // The standalone window's saved position and audio device set-up. The
    // caller owns the returned copy (null when none is saved). Both are false
    // without a preferences file.
    virtual bool GetWindowState(int* piWindowX, int* piWindowY, juce::XmlElement** ppAudioState) = 0;
    virtual bool SetWindowState(int iWindowX, int iWindowY, const juce::XmlElement* pAudioState) = 0;
};
