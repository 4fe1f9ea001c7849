// Commands from the editor's widgets and menus, program navigation and
// storing, new banks and programs, MIDI learn, loading program and bank
// files, and opening the manual and the maker's web page.
#include "qel/plugin/CQELCore.h"

#include "qel/core/CoreIds.h"
#include "qel/core/qel_assert.h"
#include "qel/core/qel_identity.h"
#include "qel/editor/CAboutDialogComponent.h"
#include "qel/editor/CQELModalDialogWindow.h"
#include "qel/editor/IImageManagerAccessor.h"
#include "qel/log/qel_language.h"
#include "qel/log/qel_filechooser.h"
#include "qel/log/qel_launcher.h"
#include "qel/plugin/qel_manual.h"
#include "qel/state/BinaryXml.h"
#include "qel/state/ProgramFiles.h"
#include "qel/state/XmlText.h"

#include <cstdlib>

#if QEL_STANDALONE
#include "StandaloneFilterWindow.h"
#endif

namespace
{
const char kszWebsiteQuery[] = "?from=";
const char kszFilePattern[] = "*.xml";
const char kszFileExtension[] = ".xml";
const juce::uint32 kAboutBoxColour = 0xffc0c0c0;

juce::String Text(int iId)
{
    return juce::String::fromUTF8(GetLanguageString(iId));
}

// Where a file dialog starts: the folder of the file of its kind that was
// last opened or saved, while that folder exists; else the fallback.
juce::File FolderOf(const juce::File& lastFile, const juce::File& fallback)
{
    const juce::File folder = lastFile.getParentDirectory();
    return lastFile != juce::File() && folder.isDirectory() ? folder : fallback;
}

// Every slot of the store as it holds it.
bool ReadBank(CProgramManager& programs, juce::MemoryBlock& destination)
{
    int cbData = 0;
    void* pData = nullptr;
    const bool bRead = programs.GetBankData(&cbData, &pData);
    if (bRead)
        destination.replaceAll(pData, static_cast<size_t>(cbData));
    std::free(pData);
    return bRead;
}
}

bool CQELCore::HandleCommand(int iCommandId, int iArgument)
{
    const juce::MessageManagerLock messageLock;
    switch (iCommandId)
    {
    case CoreIds::kiCommandStore:
        StoreProgram();
        return true;
    case CoreIds::kiCommandStoreTo:
        if (iArgument > 0)
        {
            StoreProgramTo(iArgument - 1);
            return true;
        }
        break;
    case CoreIds::kiCommandPrevious:
        PreviousProgram();
        return true;
    case CoreIds::kiCommandNext:
        NextProgram();
        return true;
    case CoreIds::kiCommandOpen:
        OpenFile();
        return true;
    case CoreIds::kiCommandSaveBank:
        SaveBankFile();
        return true;
    case CoreIds::kiCommandSaveProgram:
        SaveProgramFile();
        return true;
    case CoreIds::kiCommandOpenRecent:
        if (iArgument >= 0 && iArgument < m_RecentFiles.getNumFiles() && LoadFile(m_RecentFiles.getFile(iArgument)))
            NotifyProgramChanged();
        return true;
    case CoreIds::kiCommandNewBank:
        NewBank();
        return true;
    case CoreIds::kiCommandNewProgram:
        NewProgram();
        return true;
    case CoreIds::kiCommandLearnOn:
        StartMidiLearn();
        return true;
    case CoreIds::kiCommandLearnOff:
        StopMidiLearn();
        return true;
    case CoreIds::kiCommandAudioSetup:
        // Only the standalone application has devices to set up; plug-ins
        // accept the command and do nothing (the builds with assertions
        // report it).
#if QEL_STANDALONE
        if (m_pStandaloneWindow != nullptr)
            m_pStandaloneWindow->showAudioSettingsDialog();
#else
        qel_assert(m_pStandaloneWindow != nullptr);
#endif
        return true;
    case CoreIds::kiCommandAbout:
        ShowAbout();
        return true;
    case CoreIds::kiCommandManual:
        OpenManual();
        return true;
    case CoreIds::kiCommandWebsite:
        OpenWebsite();
        return true;
    case CoreIds::kiCommandCompare:
        m_ProgramManager.ToggleCompare();
        return true;
    default:
        break;
    }
    if (m_Process.HandleCommand(iCommandId, iArgument))
        return true;
    BeginEditorUse();
    bool bResult = false;
    if (auto* pHandler = dynamic_cast<ICommandHandler*>(GetAttachedEditor()))
        bResult = pHandler->HandleCommand(iCommandId, iArgument);
    EndEditorUse();
    return bResult;
}

void CQELCore::StoreProgram()
{
    m_ProgramManager.Lock();
    m_ProgramManager.StoreCurrentProgram(true);
    m_ProgramManager.Unlock();
    BeginEditorUse();
    PostRedraw(CoreIds::kiWidgetProgramName);
    EndEditorUse();
}

// The edited sound is copied, with its name, into the chosen slot, which
// becomes current; the slot being left keeps its stored name (selecting
// restores it).
void CQELCore::StoreProgramTo(int iIndex)
{
    m_ProgramManager.Lock();
    char szName[24] = {};
    m_ProgramManager.GetCurrentProgramName(szName);
    m_ProgramManager.SelectProgram(iIndex);
    m_ProgramManager.SetProgramName(iIndex, szName);
    m_ProgramManager.StoreCurrentProgram(true);
    m_ProgramManager.Unlock();
    BeginEditorUse();
    PostRedraw(CoreIds::kiWidgetProgramName);
    EndEditorUse();
    NotifyProgramChanged();
}

void CQELCore::NextProgram()
{
    StepProgram(1);
}

void CQELCore::PreviousProgram()
{
    StepProgram(-1);
}

// The store stays locked from reading the current index until the new
// program is applied and announced, so nothing selects in between.
void CQELCore::StepProgram(int iStep)
{
    m_ProgramManager.Lock();
    const int iTarget = m_ProgramManager.GetCurrentProgram() + iStep;
    if (iTarget < 0 || iTarget >= m_ProgramManager.GetProgramCount())
    {
        m_ProgramManager.Unlock();
        return;
    }
    bool bSelected = false;
    bool bTellHost = false;
    {
        const CProgramChange change(*this, bTellHost);
        bSelected = m_ProgramManager.SelectProgram(iTarget) && m_ProgramManager.ApplyCurrentProgram(true);
        if (bSelected)
            NotifyProgramChanged();
    }
    if (bSelected)
    {
        m_AudioStream.RequestJump();
        updateHostDisplay();
    }
    if (bTellHost)
        TellHostOfParameterValues();
    m_ProgramManager.Unlock();
    if (!bSelected)
    {
        m_PendingMessage.Post(CoreIds::kiMessageProgramNotLoaded);
        ReportPending();
    }
}

void CQELCore::NewBank()
{
    m_ProgramManager.Lock();
    m_ProgramManager.ResetParameters();
    const char* szInitial = GetLanguageString(CoreIds::kiTextInitialProgramName);
    for (int i = m_ProgramManager.GetProgramCount() - 1; i >= 0; --i)
    {
        m_ProgramManager.SelectProgram(i);
        m_ProgramManager.SetProgramName(i, szInitial);
        m_ProgramManager.StoreCurrentProgram(true);
    }
    m_ProgramManager.SetBankFileName("");
    m_ProgramManager.Unlock();
    NotifyProgramChanged();
    m_AudioStream.RequestJump();
}

void CQELCore::NewProgram()
{
    m_ProgramManager.Lock();
    m_ProgramManager.ResetParameters();
    m_ProgramManager.SetProgramName(m_ProgramManager.GetCurrentProgram(),
                                    GetLanguageString(CoreIds::kiTextInitialProgramName));
    m_ProgramManager.StoreCurrentProgram(true);
    m_ProgramManager.SetProgramFileName("");
    m_ProgramManager.Unlock();
    NotifyProgramChanged();
    m_AudioStream.RequestJump();
}

void CQELCore::StartMidiLearn()
{
    BeginEditorUse();
    m_bMidiLearnActive = true;
    PostRedraw(CoreIds::kiWidgetRoot);
    EndEditorUse();
}

void CQELCore::StopMidiLearn()
{
    BeginEditorUse();
    m_bMidiLearnActive = false;
    PostRedraw(CoreIds::kiWidgetRoot);
    EndEditorUse();
}

void CQELCore::OpenFile()
{
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    juce::File chosen;
    if (ChooseFileToOpen(Text(CoreIds::kiTextOpenTitle), FolderOf(m_RecentFiles.getFile(0), documents),
                         kszFilePattern, chosen)
        && LoadFile(chosen))
        NotifyProgramChanged();
}

// A program's own file is proposed; else a file named after the program.
void CQELCore::SaveProgramFile()
{
    SaveCopy copy;
    copy.bBank = false;
    char szPath[256] = {};
    char szName[24] = {};
    m_ProgramManager.Lock();
    const bool bCopied = CopyForSave(copy);
    m_ProgramManager.GetProgramFileName(szPath);
    m_ProgramManager.GetCurrentProgramName(szName);
    m_ProgramManager.Unlock();
    const juce::File folder =
        FolderOf(m_LastProgramFile, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    juce::File proposal = folder;
    if (szPath[0] != '\0')
        proposal = juce::File(juce::String::fromUTF8(szPath));
    else if (szName[0] != '\0')
        // A name read from a bank is not a path: it names a file in the folder.
        proposal = folder.getChildFile(juce::File::createLegalFileName(juce::String::fromUTF8(szName) + kszFileExtension));
    juce::File chosen;
    if (ChooseFileToSave(Text(CoreIds::kiTextSaveProgramTitle), proposal, kszFilePattern, kszFileExtension, chosen))
        FinishSave(copy, bCopied, chosen);
}

// A bank's own file is proposed; else the folder of the last bank.
void CQELCore::SaveBankFile()
{
    SaveCopy copy;
    copy.bBank = true;
    char szPath[256] = {};
    m_ProgramManager.Lock();
    const bool bCopied = CopyForSave(copy);
    m_ProgramManager.GetBankFileName(szPath);
    m_ProgramManager.Unlock();
    const juce::File lastBank = m_strLastOpenedBank.isEmpty() ? juce::File() : juce::File(m_strLastOpenedBank);
    const juce::File proposal = szPath[0] != '\0'
                                    ? juce::File(juce::String::fromUTF8(szPath))
                                    : FolderOf(lastBank, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    juce::File chosen;
    if (ChooseFileToSave(Text(CoreIds::kiTextSaveBankTitle), proposal, kszFilePattern, kszFileExtension, chosen))
        FinishSave(copy, bCopied, chosen);
}

bool CQELCore::CopyForSave(SaveCopy& copy)
{
    copy.iProgram = m_ProgramManager.GetCurrentProgram();
    return GetProgramState(copy.program) && (!copy.bBank || ReadBank(m_ProgramManager, copy.bank));
}

// The program as copied; a bank with the current program in its slot as it
// sounds, as the host's bank chunk stores it first.
bool CQELCore::MakeSaveText(const SaveCopy& copy, juce::String& strText)
{
    auto pProgram = XmlFromBinary(copy.program.getData(), copy.program.getSize());
    if (pProgram == nullptr)
        return false;
    if (!copy.bBank)
    {
        strText = XmlToOneLineText(*pProgram);
        return true;
    }
    const auto pBank = XmlFromBinary(copy.bank.getData(), copy.bank.getSize());
    juce::XmlElement* pStored = pBank != nullptr ? pBank->getChildElement(copy.iProgram) : nullptr;
    if (pStored == nullptr || !pBank->replaceChildElement(pStored, pProgram.release()))
        return false;
    strText = XmlToOneLineText(*pBank);
    return true;
}

// The file gets what was copied. The store takes the save (the program is
// stored and, once written, the file named) only when it still holds what
// was copied: a program change, automation or a new bank while the dialog
// was open leave it as they made it. A written file becomes a recent file (a
// bank also the next start's bank); a failed write says so.
void CQELCore::FinishSave(const SaveCopy& copy, bool bCopied, const juce::File& file)
{
    juce::String strText;
    const bool bWritten = bCopied && MakeSaveText(copy, strText) && SaveTextFile(file, strText);
    const juce::String strPath = file.getFullPathName();
    m_ProgramManager.Lock();
    SaveCopy now;
    now.bBank = copy.bBank;
    if (CopyForSave(now) && now.iProgram == copy.iProgram && now.program == copy.program && now.bank == copy.bank)
    {
        m_ProgramManager.StoreCurrentProgram(true);
        if (bWritten && copy.bBank)
            m_ProgramManager.SetBankFileName(strPath.toRawUTF8());
        else if (bWritten)
            m_ProgramManager.SetProgramFileName(strPath.toRawUTF8());
    }
    m_ProgramManager.Unlock();
    if (!bWritten)
    {
        m_PendingMessage.Post(CoreIds::kiMessageCannotWrite);
        ReportPending();
        return;
    }
    AddRecentFile(file, copy.bBank);
    BeginEditorUse();
    PostRedraw(CoreIds::kiWidgetProgramName);
    EndEditorUse();
}

bool CQELCore::LoadFile(const juce::File& file)
{
    const std::unique_ptr<juce::FileInputStream> pStream =
        IsRegularFile(file) ? file.createInputStream() : nullptr;
    if (pStream == nullptr)
    {
        m_PendingMessage.PostWithArgument(CoreIds::kiMessageFileNotOpened, file.getFileName());
        ReportPending();
        return false;
    }
    // A file may come from anywhere: the reader of outside text takes its bytes.
    juce::MemoryBlock text;
    pStream->readIntoMemoryBlock(text);
    std::unique_ptr<juce::XmlElement> pElement;
    if (text.getSize() > 0)
        pElement = XmlFromText(static_cast<const char*>(text.getData()), text.getSize());
    const bool bIsBank = pElement != nullptr && pElement->hasTagName("Bank");
    juce::MemoryBlock block;
    if (pElement == nullptr || (!bIsBank && !pElement->hasTagName("Program")) || !XmlToBinary(*pElement, block))
    {
        m_PendingMessage.Post(CoreIds::kiMessageNoProgramData);
        ReportPending();
        return false;
    }
    const int cbBlock = static_cast<int>(block.getSize());
    const juce::String strPath = file.getFullPathName();
    if (bIsBank)
    {
        if (!SetBankState(block.getData(), cbBlock))
            return false;
        m_ProgramManager.SetBankFileName(strPath.toRawUTF8());
    }
    else
    {
        if (!SetProgramState(block.getData(), cbBlock))
            return false;
        m_ProgramManager.SetProgramFileName(strPath.toRawUTF8());
    }
    updateHostDisplay();
    AddRecentFile(file, bIsBank);
    return true;
}

void CQELCore::OpenManual()
{
    const juce::File manual = FindManual(juce::File::getSpecialLocation(juce::File::currentExecutableFile));
    if (manual == juce::File())
        m_PendingMessage.Post(CoreIds::kiMessageNoManual);
    else if (!LaunchDocument(manual))
        m_PendingMessage.PostWithArgument(CoreIds::kiMessageNotShown, manual.getFullPathName());
    else
        return;
    ReportPending();
}

void CQELCore::OpenWebsite()
{
    const juce::URL website(juce::String::fromUTF8(g_ProductIdentity.szWebPage) + kszWebsiteQuery
                            + juce::String::fromUTF8(g_ProductIdentity.szName));
    if (LaunchWebPage(website))
        return;
    m_PendingMessage.PostWithArgument(CoreIds::kiMessageNotShown, website.toString(true));
    ReportPending();
}

// The box copies the images it draws while the editor is held, and the modal
// loop runs after the hold ends: a host may close the editor while the box is
// open, and neither the box nor this function touches the editor after that.
void CQELCore::ShowAbout()
{
    std::unique_ptr<CAboutDialogComponent> pAbout;
    BeginEditorUse();
    if (auto* pAccessor = dynamic_cast<IImageManagerAccessor*>(GetAttachedEditor()))
        pAbout = std::make_unique<CAboutDialogComponent>(juce::String::fromUTF8(m_AudioStream.GetVersion()),
                                                         pAccessor->GetImageManager());
    EndEditorUse();
    if (pAbout != nullptr)
        CQELModalDialogWindow::RunModal(Text(CoreIds::kiTextAboutTitle), *pAbout,
                                        juce::Colour(kAboutBoxColour), true, false, false);
}
