#include "AppClass.h"

#include "Velto/identity/VeltoIdentity.h"
#include "qel/editor/EditorPlatform.h"

namespace
{
const juce::Colour kStartColour(255, 128, 64);
}

void AppClass::initialise(const juce::String&)
{
    // Before any editor exists: the editors of this program show the tempo
    // field, the audio set-up item and the application menu.
    SetStandaloneBuild(true);
    // The window sizes itself around the editor and opens where it was last
    // closed, or centred the first time.
    m_pWindow = std::make_unique<StandaloneFilterWindow>(kszStandaloneTitle, kStartColour);
    m_pWindow->setVisible(true);
}

// Deleting the window stores its position and the device set-up. The core
// owns the preferences file and writes it when it goes, so nothing else is
// left to close.
void AppClass::shutdown()
{
    m_pWindow.reset();
}

const juce::String AppClass::getApplicationName()
{
    return kszStandaloneTitle;
}

const juce::String AppClass::getApplicationVersion()
{
    return kszStandaloneVersionText;
}

bool AppClass::moreThanOneInstanceAllowed()
{
    return true;
}

void AppClass::anotherInstanceStarted(const juce::String&)
{
}
