// What the editor, its widgets and the standalone window see of the core:
// program state, texts, MIDI learn, tempo, window state, engine status,
// value descriptions and program upgrades.
#include "qel/plugin/CQELCore.h"

#include "qel/core/CoreIds.h"
#include "qel/core/IStateChangeNotifier.h"

#include <cstring>

int CQELCore::GetProgramCount()
{
    return m_ProgramManager.GetProgramCount();
}

void CQELCore::GetCurrentProgramName(char szName[24])
{
    m_ProgramManager.GetCurrentProgramName(szName);
}

int CQELCore::GetCurrentProgram()
{
    return m_ProgramManager.GetCurrentProgram();
}

// The slot's name is changed under the store's lock; the modified flag is raised afterwards and
// the host is asked to redisplay, so its program list shows the new name.
void CQELCore::SetCurrentProgramName(const char* szProgramName)
{
    m_ProgramManager.Lock();
    m_ProgramManager.SetProgramName(m_ProgramManager.GetCurrentProgram(), szProgramName);
    m_ProgramManager.Unlock();
    m_ProgramManager.SetModified();
    updateHostDisplay();
}

void CQELCore::GetProgramName(int iIndex, char szName[24])
{
    m_ProgramManager.GetProgramName(iIndex, szName);
}

bool CQELCore::SelectProgram(int iIndex)
{
    // Selection goes through the processor's own program change, the path a host's change takes,
    // and this always reports success whatever that call did.
    setCurrentProgram(iIndex);
    updateHostDisplay();
    return true;
}

bool CQELCore::IsCurrentProgramModified()
{
    return m_ProgramManager.IsModified();
}

juce::RecentlyOpenedFilesList& CQELCore::GetRecentFiles()
{
    return m_RecentFiles;
}

bool CQELCore::IsMidiLearnActive()
{
    return m_bMidiLearnActive;
}

// While learning, the touched parameter loses its controller at once and
// takes the next one that moves.
void CQELCore::SetMidiLearnTarget(int iParameter)
{
    // The target is remembered even while learning is off; only a learn in progress takes away its
    // controller.
    m_iMidiLearnParameter = iParameter;
    if (m_bMidiLearnActive && m_MidiControlManager.RemoveParameter(iParameter))
    {
        // The editor is redrawn only when a controller was actually removed, so touching an
        // unassigned parameter costs nothing.
        BeginEditorUse();
        PostRedraw(CoreIds::kiWidgetRoot);
        EndEditorUse();
    }
}

int CQELCore::GetParameterController(int iParameter)
{
    return m_MidiControlManager.GetController(iParameter);
}

void CQELCore::GetParameterText(int iIndex, char szText[16])
{
    // The buffer is cleared first, so whatever the three stages write stays terminated. Order
    // matters: the display adjustment sees text the value adjustment has already changed.
    std::memset(szText, 0, 16);
    m_ParameterManager.GetParameterText(iIndex, szText);
    m_Process.AdjustValueText(iIndex, szText);
    m_Process.AdjustDisplayText(iIndex, szText);
}

float CQELCore::GetParameterDefault(int iIndex)
{
    return m_ParameterManager.GetDefaultValue(iIndex);
}

// Only the standalone application shows the plug-in in a window of its own.
void CQELCore::SetStandaloneWindow(StandaloneFilterWindow* pWindow)
{
#if QEL_STANDALONE
    m_pStandaloneWindow = pWindow;
#else
    juce::ignoreUnused(pWindow);
#endif
}

float CQELCore::GetTempo()
{
    // Tempo is read and written under the same lock, so a caller on another thread gets one whole
    // value.
    const juce::ScopedLock lock(m_TempoLock);
    return m_fTempo;
}

void CQELCore::SetTempo(float fBeatsPerMinute)
{
    const juce::ScopedLock lock(m_TempoLock);
    m_fTempo = fBeatsPerMinute;
}

bool CQELCore::GetWindowState(int* piWindowX, int* piWindowY, juce::XmlElement** ppAudioState)
{
    // Without a properties file the outputs are left as the caller set them, so callers should not
    // read them after false.
    if (m_pPropertiesFile == nullptr)
        return false;
    if (piWindowX != nullptr)
        *piWindowX = m_iWindowX;
    if (piWindowY != nullptr)
        *piWindowY = m_iWindowY;
    if (ppAudioState != nullptr)
        *ppAudioState = m_pAudioSetup != nullptr ? new juce::XmlElement(*m_pAudioSetup) : nullptr;
    return true;
}

bool CQELCore::SetWindowState(int iWindowX, int iWindowY, const juce::XmlElement* pAudioState)
{
    if (m_pPropertiesFile == nullptr)
        return false;
    m_iWindowX = iWindowX;
    m_iWindowY = iWindowY;
    // A null state clears the stored setup; the positions and setup are then written to the
    // preferences at once.
    m_pAudioSetup = pAudioState != nullptr ? std::make_unique<juce::XmlElement>(*pAudioState) : nullptr;
    return SavePreferences();
}

bool CQELCore::ProgramNameChanged(const char* szProgramName)
{
    // With no editor, or one that takes no such notice, the change counts as accepted.
    bool bResult = true;
    UseEditor([&](juce::AudioProcessorEditor* pEditor) {
        if (auto* pNotifier = dynamic_cast<IStateChangeNotifier*>(pEditor))
            bResult = pNotifier->ProgramNameChanged(szProgramName);
    });
    return bResult;
}

float CQELCore::GetDSPLoad()
{
    return m_AudioStream.GetDSPLoad();
}

bool CQELCore::SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback)
{
    return m_AudioStream.SetResultsCallback(iChain, iKey, pCallback);
}

bool CQELCore::GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce, bool* pbAlreadyRead)
{
    return m_AudioStream.GetResults(iChain, iKey, cCount, pValues, bForce, pbAlreadyRead);
}

int CQELCore::GetVoiceUsage()
{
    return m_AudioStream.GetVoiceUsage();
}

int CQELCore::GetValueCount(int iIndex)
{
    return m_ParameterManager.GetEnumValueCount(iIndex);
}

void CQELCore::DescribeValue(int iIndex, int iValue, char szText[16])
{
    m_Process.DescribeValue(iIndex, iValue, szText);
}

void CQELCore::DescribeDisplayValue(int iIndex, int iValue, char szText[16])
{
    // Unlike DescribeValue, the raw description passes through the same two adjustments as
    // GetParameterText, so lists and displays match.
    m_Process.DescribeValue(iIndex, iValue, szText);
    m_Process.AdjustValueText(iIndex, szText);
    m_Process.AdjustDisplayText(iIndex, szText);
}

bool CQELCore::UpgradeProgram(juce::XmlElement* pProgram, int iFromVersion, int iToVersion)
{
    // Only forward upgrades are tried: from 3 to 3 or 4 to 3 gives false. The version attribute is
    // changed only after the process succeeds, so from 2 to 3 ends with Version="3".
    if (pProgram == nullptr || iFromVersion >= iToVersion || !m_Process.UpgradeProgram(pProgram, iFromVersion, iToVersion))
        return false;
    pProgram->setAttribute("Version", iToVersion);
    return true;
}
