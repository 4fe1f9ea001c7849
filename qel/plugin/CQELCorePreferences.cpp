// The preferences every form of the product shares (standalone and plug-in):
// one XML properties file, keys compared without case, saved 25 ms after a
// change and when the core goes. On Linux the user's file is
// ~/.<maker>/<product>.xml (~/.Harlun/Velto.xml); the all-users file is used
// first only when it already exists and may be written.
#include "qel/plugin/CQELCore.h"

#include "qel/core/CoreIds.h"
#include "qel/core/qel_types.h"
#include "qel/log/qel_messagebox.h"
#include "qel/plugin/qel_preferences.h"

#include <charconv>
#include <string>

namespace
{
const char kszKeyWindowX[] = "WindowX";
const char kszKeyWindowY[] = "WindowY";
const char kszKeyAudioSetup[] = "AudioSetup";
const char kszKeyLastOpenedBank[] = "LastOpenedBank";
const char kszKeyRecentPrefix[] = "ROFL";
const char kszKeyModalPopupDialogs[] = "ModalPopupDialogs";
const char kszControllerSuffix[] = "_CC";
const char kszNoController[] = "None";
const int kiNoWindowPosition = -100;
const int kcRecentKeys = 10;
const char kszSetAsideSuffix[] = " (unreadable)";

// A folder that exists or can be made, and a file there that may be written.
bool MayBeWritten(const juce::File& file)
{
    const juce::File folder = file.getParentDirectory();
    return (folder.isDirectory() || folder.createDirectory().wasOk()) && folder.isDirectory()
        && (!file.exists() || file.existsAsFile()) && file.hasWriteAccess();
}

// The preferences of a location that may be written, read; null when the
// location cannot be used. A file there that does not read is moved aside
// (its new path in strSetAside) and the preferences start empty; a file that
// cannot be moved aside is left alone and its location not used, so that
// nothing is written over it.
std::unique_ptr<CPreferencesFile> OpenIfWritable(const juce::File& file, juce::String& strSetAside)
{
    if (!MayBeWritten(file))
        return nullptr;
    auto pPreferences = std::make_unique<CPreferencesFile>(file);
    if (pPreferences->Load())
        return pPreferences;
    const juce::File setAside =
        file.getSiblingFile(file.getFileNameWithoutExtension() + kszSetAsideSuffix + file.getFileExtension())
            .getNonexistentSibling();
    if (!file.moveFileTo(setAside))
        return nullptr;
    strSetAside = setAside.getFullPathName();
    return pPreferences;
}

// A stored window coordinate: a whole number an int holds, else none (a
// number past that range is not a place a window was).
int ReadWindowCoordinate(const CPreferencesFile& file, const char* szKey)
{
    const std::string strText = file.getValue(szKey).trim().toStdString();
    int iCoordinate = 0;
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), iCoordinate);
    if (strText.empty() || result.ec != std::errc() || result.ptr != strText.data() + strText.size())
        return kiNoWindowPosition;
    return iCoordinate;
}

juce::String ControllerKey(CParameterManager& parameters, int iIndex)
{
    char szName[16] = {};
    parameters.GetParameterName(iIndex, szName);
    return juce::String::fromUTF8(szName) + kszControllerSuffix;
}
}

bool CQELCore::LoadPreferences()
{
    const juce::File allUsers = PreferencesFile(true);
    juce::String strSetAside;
    if (allUsers.existsAsFile())
        m_pPropertiesFile = OpenIfWritable(allUsers, strSetAside);
    if (m_pPropertiesFile == nullptr)
        m_pPropertiesFile = OpenIfWritable(PreferencesFile(false), strSetAside);
    if (m_pPropertiesFile == nullptr)
        m_pPropertiesFile = OpenIfWritable(allUsers, strSetAside);
    // Said once: the next core finds the defaults written in its place.
    if (strSetAside.isNotEmpty())
        ShowMessageWithArgument(CoreIds::kiMessagePreferencesSetAside, strSetAside);
    if (m_pPropertiesFile == nullptr)
    {
        ShowMessage(CoreIds::kiMessageNoPreferences);
        return false;
    }

    m_iWindowX = ReadWindowCoordinate(*m_pPropertiesFile, kszKeyWindowX);
    m_iWindowY = ReadWindowCoordinate(*m_pPropertiesFile, kszKeyWindowY);
    m_pAudioSetup = m_pPropertiesFile->GetXmlValue(kszKeyAudioSetup);
    m_strLastOpenedBank = m_pPropertiesFile->getValue(kszKeyLastOpenedBank);
    for (int i = kcRecentKeys - 1; i >= 0; --i)
    {
        const juce::String strKey = kszKeyRecentPrefix + juce::String(i);
        // An empty or relative path names no file the user opened.
        const juce::String strPath = m_pPropertiesFile->getValue(strKey);
        if (m_pPropertiesFile->containsKey(strKey) && juce::File::isAbsolutePath(strPath))
            m_RecentFiles.addFile(juce::File(strPath));
    }
    if (!g_bModalPopupDialogs)
        g_bModalPopupDialogs = m_pPropertiesFile->getBoolValue(kszKeyModalPopupDialogs, false);
    m_MidiControlManager.Lock();
    m_MidiControlManager.Clear();
    m_MidiControlManager.Unlock();
    return true;
}

bool CQELCore::SavePreferences()
{
    if (m_pPropertiesFile == nullptr)
        return false;
    m_pPropertiesFile->setValue(kszKeyWindowX, m_iWindowX);
    m_pPropertiesFile->setValue(kszKeyWindowY, m_iWindowY);
    if (m_pAudioSetup != nullptr)
        m_pPropertiesFile->setValue(kszKeyAudioSetup, m_pAudioSetup.get());
    if (m_strLastOpenedBank.isNotEmpty())
        m_pPropertiesFile->setValue(kszKeyLastOpenedBank, m_strLastOpenedBank);
    else
        m_pPropertiesFile->removeValue(kszKeyLastOpenedBank);
    for (int i = 0; i < kcRecentKeys; ++i)
    {
        const juce::String strKey = kszKeyRecentPrefix + juce::String(i);
        if (i < m_RecentFiles.getNumFiles())
            m_pPropertiesFile->setValue(strKey, m_RecentFiles.getFile(i).getFullPathName());
        else
            m_pPropertiesFile->removeValue(strKey);
    }
    m_MidiControlManager.Lock();
    for (int i = 0; i < m_ParameterManager.GetExposedParameterCount(); ++i)
    {
        const int iController = m_MidiControlManager.GetController(i);
        m_pPropertiesFile->setValue(ControllerKey(m_ParameterManager, i),
                                    iController < 0 ? juce::String(kszNoController) : juce::String(iController));
    }
    m_MidiControlManager.Unlock();
    return true;
}

bool CQELCore::LoadMidiControllerMap()
{
    if (m_pPropertiesFile == nullptr)
        return false;
    m_MidiControlManager.Lock();
    m_MidiControlManager.Clear();
    for (int i = 0; i < m_ParameterManager.GetExposedParameterCount(); ++i)
    {
        const juce::String strKey = ControllerKey(m_ParameterManager, i);
        if (!m_pPropertiesFile->containsKey(strKey))
            continue;
        const juce::String strValue = m_pPropertiesFile->getValue(strKey);
        if (strValue == kszNoController)
            continue;
        const int iController = strValue.getIntValue();
        if (iController >= 0 && iController <= 127)
            m_MidiControlManager.Assign(iController, i);
    }
    m_MidiControlManager.Unlock();
    return true;
}

bool CQELCore::AddRecentFile(const juce::File& file, bool bIsBank)
{
    const juce::String strPath = file.getFullPathName();
    if (strPath.isEmpty())
        return true;
    m_RecentFiles.addFile(file);
    if (bIsBank)
        m_strLastOpenedBank = strPath;
    else
        m_LastProgramFile = file;
    SavePreferences();
    return true;
}
