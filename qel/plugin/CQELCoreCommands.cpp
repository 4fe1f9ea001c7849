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
#include "qel/state/BinaryXml.h"
#include "qel/state/ProgramFiles.h"
#include "qel/state/XmlText.h"

#if QEL_STANDALONE
#include "StandaloneFilterWindow.h"
#endif

namespace
{
// The manual, "<product> Manual.pdf", where the platform the product was
// first made for keeps it (in the maker's folder, then directly); then where
// an install puts documents: below the prefix of the installed program or
// plug-in, below the user's own prefix, below the configured one. Only these
// paths, made of the product's identity, ever reach the launcher.
const char kszManualFolder[] = "/Library/Documentation";
const char kszManualSuffix[] = " Manual.pdf";
const char kszUserPrefix[] = ".local";
const char kszWebsiteQuery[] = "?from=";
const char kszFilePattern[] = "*.xml";
const char kszFileExtension[] = ".xml";
const juce::uint32 kAboutBoxColour = 0xffc0c0c0;

juce::String Text(int iId)
{
    return juce::String::fromUTF8(GetLanguageString(iId));
}

juce::File FindManual()
{
    const juce::String strManualName = juce::String::fromUTF8(g_ProductIdentity.szName) + kszManualSuffix;
    const juce::File documentation(kszManualFolder);
    juce::Array<juce::File> candidates;
    candidates.add(documentation.getChildFile(juce::String::fromUTF8(g_ProductIdentity.szMaker))
                       .getChildFile(strManualName));
    candidates.add(documentation.getChildFile(strManualName));
    const juce::File installed = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    for (const juce::File& prefix :
         {installed.getParentDirectory().getParentDirectory(),
          juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(kszUserPrefix),
          juce::File(QEL_INSTALL_PREFIX)})
        candidates.add(prefix.getChildFile(QEL_INSTALL_DOCDIR).getChildFile(strManualName));
    for (const juce::File& manual : candidates)
        if (manual.existsAsFile())
            return manual;
    return {};
}

// A name typed without an extension gets the one the open dialog lists, so
// the saved file shows there; any other extension is kept as typed.
juce::File WithFileExtension(const juce::File& chosen)
{
    return chosen.getFileExtension().isEmpty() ? chosen.withFileExtension(kszFileExtension) : chosen;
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
// becomes current; the slot being left keeps its stored name.
void CQELCore::StoreProgramTo(int iIndex)
{
    m_ProgramManager.Lock();
    char szName[24] = {};
    m_ProgramManager.GetCurrentProgramName(szName);
    if (iIndex != m_ProgramManager.GetCurrentProgram())
        m_ProgramManager.RestoreCurrentProgramName();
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
    juce::File chosen;
    if (ChooseFileToOpen(Text(CoreIds::kiTextOpenTitle),
                         juce::File::getSpecialLocation(juce::File::userDocumentsDirectory), kszFilePattern, chosen)
        && LoadFile(chosen))
        NotifyProgramChanged();
}

// The store stays locked from the proposal until the file is written, so the
// file holds the program the user saw.
void CQELCore::SaveProgramFile()
{
    m_ProgramManager.Lock();
    char szPath[256] = {};
    m_ProgramManager.GetProgramFileName(szPath);
    char szName[24] = {};
    m_ProgramManager.GetCurrentProgramName(szName);
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::File proposal = home;
    if (szPath[0] != '\0')
        proposal = juce::File(juce::String::fromUTF8(szPath));
    else if (szName[0] != '\0')
        // A name read from a bank is not a path: it names a file in the home folder.
        proposal = home.getChildFile(juce::File::createLegalFileName(juce::String::fromUTF8(szName) + kszFileExtension));
    juce::File chosen;
    if (!ChooseFileToSave(Text(CoreIds::kiTextSaveProgramTitle), proposal, kszFilePattern, chosen))
    {
        m_ProgramManager.Unlock();
        return;
    }
    chosen = WithFileExtension(chosen);
    m_ProgramManager.StoreCurrentProgram(true);
    juce::MemoryBlock chunk;
    std::unique_ptr<juce::XmlElement> pProgram;
    if (GetProgramState(chunk))
        pProgram = XmlFromBinary(chunk.getData(), chunk.getSize());
    const bool bWritten = pProgram != nullptr && SaveTextFile(chosen, XmlToOneLineText(*pProgram));
    if (bWritten)
        m_ProgramManager.SetProgramFileName(chosen.getFullPathName().toRawUTF8());
    m_ProgramManager.Unlock();
    FinishSave(chosen, false, bWritten);
}

void CQELCore::SaveBankFile()
{
    m_ProgramManager.Lock();
    char szPath[256] = {};
    m_ProgramManager.GetBankFileName(szPath);
    const juce::File proposal = szPath[0] != '\0' ? juce::File(juce::String::fromUTF8(szPath))
                                                  : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::File chosen;
    if (!ChooseFileToSave(Text(CoreIds::kiTextSaveBankTitle), proposal, kszFilePattern, chosen))
    {
        m_ProgramManager.Unlock();
        return;
    }
    chosen = WithFileExtension(chosen);
    juce::MemoryBlock chunk;
    std::unique_ptr<juce::XmlElement> pBank;
    if (GetBankState(chunk))
        pBank = XmlFromBinary(chunk.getData(), chunk.getSize());
    const bool bWritten = pBank != nullptr && SaveTextFile(chosen, XmlToOneLineText(*pBank));
    if (bWritten)
        m_ProgramManager.SetBankFileName(chosen.getFullPathName().toRawUTF8());
    m_ProgramManager.Unlock();
    FinishSave(chosen, true, bWritten);
}

// A saved file becomes a recent file (a bank also the next start's bank);
// a failed save changes nothing and says so.
void CQELCore::FinishSave(const juce::File& file, bool bIsBank, bool bWritten)
{
    if (!bWritten)
    {
        m_PendingMessage.Post(CoreIds::kiMessageCannotWrite);
        ReportPending();
        return;
    }
    AddRecentFile(file, bIsBank);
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
    if (pElement == nullptr)
    {
        m_PendingMessage.Post(CoreIds::kiMessageNoProgramData);
        ReportPending();
        return false;
    }
    const bool bIsBank = pElement->hasTagName("Bank");
    if (!bIsBank && !pElement->hasTagName("Program"))
    {
        // Shown with the next report.
        m_PendingMessage.Post(CoreIds::kiMessageNoProgramData);
        return false;
    }
    juce::MemoryBlock block;
    if (!XmlToBinary(*pElement, block))
        return false;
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
    const juce::File manual = FindManual();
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
