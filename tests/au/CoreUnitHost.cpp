/*
 * Fixture for tests that drive the Velto Audio Unit through its entry function. The constructor
 * points HOME at a fresh temporary folder, blocks the all-users preferences file, and sends
 * message boxes into s_vShown and launches to a stub; the destructor undoes each step and deletes
 * the folder. OpenUnit sets both stream formats and the input callback on m_input. Render keeps
 * m_dSampleTime running across calls, so successive renders form one timeline. Parameter,
 * SetParameter and State wrap the global-scope getters and setters, each with an expectation on
 * its status.
 */
#include "au/CoreUnitHost.h"

#include "qel/log/qel_launcher.h"
#include "qel/log/qel_messagebox.h"
#include "qel/plugin/qel_preferences.h"

#include <cstdlib>
#include <filesystem>

// Shared by every fixture instance and cleared in each constructor, so a test sees only the boxes
// shown during its own run.
std::vector<std::string> CoreUnitHost::s_vShown;

namespace
{
void RecordBox(const juce::String&, const juce::String& strText)
{
    CoreUnitHost::s_vShown.push_back(strText.toStdString());
}

// Reports every launch as succeeded without starting anything.
bool RecordLaunch(const juce::String&, bool)
{
    return true;
}
}

CoreUnitHost::CoreUnitHost()
{
    namespace fs = std::filesystem;
    std::string strTemplate = (fs::temp_directory_path() / "velto-au-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place and returns null on failure; the home is then an empty
    // string rather than the unmodified template.
    m_strHome = mkdtemp(strTemplate.data()) != nullptr ? strTemplate : std::string();
    // When HOME is unset, m_strOldHome stays empty and the destructor sets HOME to an empty string
    // rather than unsetting it.
    if (const char* szHome = std::getenv("HOME"))
        m_strOldHome = szHome;
    setenv("HOME", m_strHome.c_str(), 1);
    // The all-users file sits below a regular file, where nothing can be made.
    const fs::path blocker = fs::path(m_strHome) / "blocker";
    { FILE* pFile = std::fopen(blocker.c_str(), "w"); if (pFile != nullptr) std::fclose(pFile); }
    SetAllUsersPreferencesFile(juce::File((blocker / "Harlun" / "Velto.xml").string()));
    SetMessageBoxFunction(&RecordBox);
    SetLaunchFunction(&RecordLaunch);
    s_vShown.clear();
}

CoreUnitHost::~CoreUnitHost()
{
    SetMessageBoxFunction(nullptr);
    SetLaunchFunction(nullptr);
    SetAllUsersPreferencesFile(juce::File());
    setenv("HOME", m_strOldHome.c_str(), 1);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_strHome, error);
}

ComponentInstance CoreUnitHost::OpenUnit(uint32_t cInputs, uint32_t cOutputs, bool bInterleaved, double dSampleRate)
{
    ComponentInstance unit = nullptr;
    // EXPECT rather than ASSERT because gtest's ASSERT can only be used in a function returning
    // void; a null unit is handed back for the caller to check.
    EXPECT_EQ(OpenComponent(&VeltoAUEntry, kJuceAUDescription, &unit), kAUNoErr);
    if (unit == nullptr)
        return nullptr;
    // Both scopes get the same rate and interleaving; only the channel counts differ between input
    // and output.
    EXPECT_EQ(SetPropertyValue(unit, kAUPropertyStreamFormat, kAUScopeInput, 0,
                               AUStreamFormat{dSampleRate, cInputs, bInterleaved ? 1u : 0u}),
              kAUNoErr);
    EXPECT_EQ(SetPropertyValue(unit, kAUPropertyStreamFormat, kAUScopeOutput, 0,
                               AUStreamFormat{dSampleRate, cOutputs, bInterleaved ? 1u : 0u}),
              kAUNoErr);
    EXPECT_EQ(SetPropertyValue(unit, kAUPropertySetRenderCallback, kAUScopeInput, 0,
                               AURenderCallbackInfo{&CInputSignal::Render, &m_input}),
              kAUNoErr);
    return unit;
}

OSStatus CoreUnitHost::Render(ComponentInstance unit, CHostBuffers& output, uint32_t cFrames)
{
    output.Rebuild(cFrames);
    // The silence flag is set before the call, so the check after it proves the unit cleared the
    // flag itself.
    uint32_t uFlags = kAURenderOutputIsSilence;
    AudioTimeStamp timeStamp = MakeTimeStamp(m_dSampleTime);
    OSStatus result = AudioUnitRender(unit, &uFlags, &timeStamp, 0, cFrames, output.List());
    if (result == kAUNoErr)
    {
        EXPECT_EQ(uFlags & kAURenderOutputIsSilence, 0u);
        // Time advances only after a successful render, so a refused render leaves the next call
        // at the same timestamp.
        m_dSampleTime += cFrames;
    }
    return result;
}

float CoreUnitHost::Parameter(ComponentInstance unit, int iIndex)
{
    // A sentinel that a failed get which writes nothing leaves in place, so the failure also shows
    // in the caller's comparison.
    float fValue = -12345.0f;
    EXPECT_EQ(AudioUnitGetParameter(unit, uint32_t(iIndex), kAUScopeGlobal, 0, &fValue), kAUNoErr);
    return fValue;
}

void CoreUnitHost::SetParameter(ComponentInstance unit, int iIndex, float fValue)
{
    EXPECT_EQ(AudioUnitSetParameter(unit, uint32_t(iIndex), kAUScopeGlobal, 0, fValue, 0), kAUNoErr);
}

std::vector<uint8_t> CoreUnitHost::State(ComponentInstance unit)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(GetPropertyRecords(unit, kAUPropertyClassInfo, kAUScopeGlobal, 0, bytes), kAUNoErr);
    return bytes;
}
