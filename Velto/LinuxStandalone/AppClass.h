// The standalone application: one main window running the plug-in core on the
// computer's audio devices, opened where it was last closed.
#pragma once

#include "StandaloneFilterWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AppClass : public juce::JUCEApplication
{
public:
    AppClass() = default;

    void initialise(const juce::String& strCommandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted(const juce::String& strCommandLine) override;

    StandaloneFilterWindow* GetWindow() const { return m_pWindow.get(); }

private:
    std::unique_ptr<StandaloneFilterWindow> m_pWindow;
};
