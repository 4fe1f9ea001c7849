/*
 * Gives each test a throwaway HOME below the temp folder and swaps the core's message-box and
 * launch functions for recorders that append to the two static vectors tests inspect. The
 * constructor sets HOME and the all-users preferences path before any core exists, so cores from
 * MakeCore read and write only inside that folder. The destructor first drains posted messages,
 * then restores every hook and the old HOME, and deletes the folder. Process takes the core's
 * callback lock, as a host wrapper would.
 */
#include "CoreFixture.h"

#include "qel/log/qel_launcher.h"
#include "qel/log/qel_messagebox.h"
#include "qel/plugin/qel_preferences.h"

#include <cstdlib>
#include <unistd.h>

std::vector<std::string> CoreFixture::s_vShown;
std::vector<std::string> CoreFixture::s_vLaunched;

namespace
{
void RecordBox(const juce::String&, const juce::String& strText)
{
    CoreFixture::s_vShown.push_back(strText.toStdString());
}

bool RecordLaunch(const juce::String& strTarget, bool)
{
    CoreFixture::s_vLaunched.push_back(strTarget.toStdString());
    return true;
}
}

CoreFixture::CoreFixture()
{
    // Test programs run side by side: the folder's name is this process's own.
    m_Home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("velto-core-" + juce::String(getpid()), "");
    m_Home.createDirectory();
    if (const char* szHome = std::getenv("HOME"))
        m_strOldHome = szHome;
    setenv("HOME", m_Home.getFullPathName().toRawUTF8(), 1);
    const juce::File blocker = m_Home.getChildFile("blocker");
    // The all-users path below lies under a regular file, so no folder for it can ever be created
    // there.
    blocker.replaceWithText("a file, not a folder");
    SetAllUsersPreferencesFile(blocker.getChildFile("Harlun").getChildFile("Velto.xml"));
    SetMessageBoxFunction(&RecordBox);
    SetLaunchFunction(&RecordLaunch);
    s_vShown.clear();
    s_vLaunched.clear();
}

CoreFixture::~CoreFixture()
{
    // Boxes still waiting go to this test's recorder, not to the next test's.
    RunPostedMessages();
    SetMessageBoxFunction(nullptr);
    SetLaunchFunction(nullptr);
    SetAllUsersPreferencesFile(juce::File());
    // An unset HOME was recorded as an empty string, so it comes back as set and empty, not unset.
    setenv("HOME", m_strOldHome.c_str(), 1);
    m_Home.deleteRecursively();
}

juce::File CoreFixture::PreferencesFile() const
{
    return m_Home.getChildFile(".Harlun").getChildFile("Velto.xml");
}

void CoreFixture::WritePreferences(const std::vector<std::pair<std::string, std::string>>& vValues) const
{
    juce::PropertiesFile file(PreferencesFile(), PreferencesOptions());
    for (const auto& value : vValues)
        file.setValue(juce::String(value.first), juce::String(value.second));
    ASSERT_TRUE(file.save());
}

void CoreFixture::MakeHomeUnwritable()
{
    // The same trick as the blocker file: HOME under a regular file, so a core can create no
    // preferences folder.
    setenv("HOME", m_Home.getChildFile("blocker").getChildFile("home").getFullPathName().toRawUTF8(), 1);
}

std::unique_ptr<CQELCore> CoreFixture::MakeCore()
{
    return std::unique_ptr<CQELCore>(static_cast<CQELCore*>(createPluginFilter()));
}

void CoreFixture::RunPostedMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

void CoreFixture::Process(CQELCore& core, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // As JUCE's wrappers do: no block while a state is being applied.
    const juce::ScopedLock lock(core.getCallbackLock());
    if (core.isSuspended())
        buffer.clear();
    else
        core.processBlock(buffer, midi);
}
