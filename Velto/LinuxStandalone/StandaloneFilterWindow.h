// The standalone application's main window: owns the plug-in core and the
// audio device manager that streams the computer's devices through it, shows
// the core's editor as its content, keeps its position and the device set-up
// in the core's preferences, and shows the audio and MIDI set-up dialog when
// the core asks for it.
#pragma once

#include "AudioFilterStreamingDeviceManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class StandaloneFilterWindow : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    // Makes the core the window runs; the caller gets ownership.
    using FilterFactory = juce::AudioProcessor* (*)();
    // Tells the user something once, without waiting for an answer.
    using NoticeFunction = void (*)(const juce::String& strTitle, const juce::String& strText);

    static constexpr int kiNoStoredPosition = -100;

    // The factory is the plug-in core's createPluginFilter unless a test gives
    // its own.
    StandaloneFilterWindow(const juce::String& strTitle, juce::Colour backgroundColour,
                           FilterFactory createFilter = nullptr);
    ~StandaloneFilterWindow() override;

    void closeButtonPressed() override;
    // Ctrl+Q quits, as the application menu's Quit does.
    bool keyPressed(const juce::KeyPress& key) override;
    // Runs the audio and MIDI set-up dialog; returns when it is closed. The
    // set-up in use when it closes is what the user confirmed, and is stored.
    virtual void showAudioSettingsDialog();
    // Stops streaming to the core, lets its editor go and deletes it.
    void deleteFilter();

    juce::AudioProcessor* GetFilter() const { return m_pFilter.get(); }
    AudioFilterStreamingDeviceManager* GetDeviceManager() const { return m_pDeviceManager.get(); }

    // Where a window with these bounds opens: where they put it when its title
    // bar lies whole on one of the screens, else moved onto the screen nearest
    // to that title bar, as far in as the window fits (its top left first).
    static juce::Point<int> VisibleTopLeft(juce::Rectangle<int> bounds, int cyTitleBar,
                                           const juce::Array<juce::Rectangle<int>>& vScreens);
    // The title while no audio device is open.
    static juce::String NoDeviceTitle(const juce::String& strTitle);
    // Installs where notices go (null: an asynchronous message box); returns
    // the one before.
    static NoticeFunction SetNoticeFunction(NoticeFunction pfnNotice);

private:
    // Opens the stored set-up, or the default devices when there is none or
    // it no longer opens (which the user is told once).
    void OpenDevices(const juce::XmlElement* pStoredSetup);
    void UpdateTitle();
    void changeListenerCallback(juce::ChangeBroadcaster* pSource) override;

    juce::String m_strTitle;
    std::unique_ptr<juce::AudioProcessor> m_pFilter;
    std::unique_ptr<AudioFilterStreamingDeviceManager> m_pDeviceManager;
    // The set-up confirmed in the dialog, stored in place of the one JUCE
    // recorded; null until the dialog is closed once.
    std::unique_ptr<juce::XmlElement> m_pConfirmedSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandaloneFilterWindow)
};
