// Program and bank files: saving through the file chooser, opening, recent
// files and what a failed load or save reports.
#include "CoreFixture.h"

#include "qel/log/qel_filechooser.h"
#include "qel/log/qel_language.h"
#include "support/ScriptedModal.h"

#include <chrono>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The chooser's answer for the next dialog, and what the dialog was given.
struct ChooserScript
{
    bool bChoose = true;
    juce::File answer;
    juce::String strTitle;
    juce::File initial;
    bool bSave = false;
    // Runs while the dialog is open.
    std::function<void()> whileOpen;
};
ChooserScript g_Script;

bool ScriptedChooser(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                     bool bSave, juce::File& chosen)
{
    g_Script.strTitle = strTitle;
    g_Script.initial = initial;
    g_Script.bSave = bSave;
    EXPECT_EQ(juce::String("*.xml"), strPattern);
    if (g_Script.whileOpen)
        g_Script.whileOpen();
    chosen = g_Script.answer;
    return g_Script.bChoose;
}

class FilesFixture : public CoreFixture
{
protected:
    FilesFixture()
    {
        SetFileChooserFunction(&ScriptedChooser);
        g_Script = ChooserScript();
    }
    ~FilesFixture() override { SetFileChooserFunction(nullptr); }

    // As written to disk: the preferences save themselves shortly after a
    // change, from the message loop.
    juce::String LastOpenedBank() const
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
        return written.getValue("LastOpenedBank");
    }
};

std::string Text(int iId)
{
    return GetLanguageString(iId);
}
}

// A program is saved as one line of XML under a name made from the program's
// name; it becomes a recent file but not the next start's bank. A bank does.
TEST_F(FilesFixture, SavedFilesBecomeRecentAndABankTheNextStartsBank)
{
    auto pCore = MakeCore();
    pCore->SetCurrentProgramName("../up/and away");
    const juce::File program = m_Home.getChildFile("program.xml");
    g_Script.answer = program;
    EXPECT_TRUE(pCore->HandleCommand(100012, 0));
    EXPECT_EQ(juce::String("Save Program"), g_Script.strTitle);
    EXPECT_TRUE(g_Script.bSave);
    EXPECT_EQ(m_Home, g_Script.initial.getParentDirectory()) << g_Script.initial.getFullPathName();
    const juce::String strText = program.loadFileAsString();
    EXPECT_TRUE(strText.startsWith("<Program ")) << strText;
    EXPECT_FALSE(strText.containsChar('\n'));
    EXPECT_FALSE(pCore->IsCurrentProgramModified());
    EXPECT_EQ(program, pCore->GetRecentFiles().getFile(0));
    EXPECT_EQ(juce::String(), LastOpenedBank());

    // The next proposal is the file just saved.
    g_Script.bChoose = false;
    pCore->HandleCommand(100012, 0);
    EXPECT_EQ(program, g_Script.initial);

    const juce::File bank = m_Home.getChildFile("bank.xml");
    g_Script = ChooserScript();
    g_Script.answer = bank;
    pCore->HandleCommand(100011, 0);
    EXPECT_EQ(juce::String("Save Bank"), g_Script.strTitle);
    EXPECT_TRUE(bank.loadFileAsString().startsWith("<Bank "));
    EXPECT_EQ(bank.getFullPathName(), LastOpenedBank());
    EXPECT_TRUE(s_vShown.empty());
}

// F7: a save that cannot write reports it and leaves the file names, the
// recent files and any old file as they were.
TEST_F(FilesFixture, FailedSaveReportsAndChangesNothing)
{
    auto pCore = MakeCore();
    const juce::File target = m_Home.getChildFile("blocker").getChildFile("program.xml");
    g_Script.answer = target;
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100012, 0);
    pCore->HandleCommand(100011, 0);
    EXPECT_EQ(Text(10010) + "\n" + Text(10010) + "\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, pCore->GetRecentFiles().getNumFiles());
    EXPECT_EQ(juce::String(), LastOpenedBank());
    EXPECT_EQ(juce::String("a file, not a folder"), m_Home.getChildFile("blocker").loadFileAsString());
}

// A name typed without an extension is saved with the one the open dialog
// lists, so the file shows there; another extension stays as typed.
TEST_F(FilesFixture, SavedNamesWithoutExtensionGetXml)
{
    struct Case
    {
        const char* szTyped;
        const char* szWritten;
        int iCommand;
        const char* szRoot;
    };
    const Case rgCases[] = {
        {"mybank", "mybank.xml", 100011, "<Bank "},
        {"mybank.bak", "mybank.bak", 100011, "<Bank "},
        {"my program", "my program.xml", 100012, "<Program "},
        {"program.txt", "program.txt", 100012, "<Program "},
    };
    auto pCore = MakeCore();
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szTyped);
        g_Script.answer = m_Home.getChildFile(c.szTyped);
        pCore->HandleCommand(c.iCommand, 0);
        const juce::File written = m_Home.getChildFile(c.szWritten);
        EXPECT_TRUE(written.loadFileAsString().startsWith(c.szRoot));
        EXPECT_EQ(written, pCore->GetRecentFiles().getFile(0));
        if (written != g_Script.answer)
        {
            EXPECT_FALSE(g_Script.answer.exists());
        }
    }
    EXPECT_TRUE(s_vShown.empty());
}

// The question before a file is replaced names the file the save writes, its
// extension added. Declined, the chooser opens again on that file and nothing
// is written; accepted, the file is replaced; a new name asks nothing, and a
// name typed with its extension is asked about once.
TEST_F(FilesFixture, ASaveAsksBeforeReplacingTheFileItWrites)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "this test opens windows: run it under xvfb-run";
    auto pCore = MakeCore();
    const juce::File existing = m_Home.getChildFile("mybank.xml");
    ASSERT_TRUE(existing.replaceWithText("old"));
    std::vector<juce::String> vAsked;
    int iAnswer = 0;
    CScriptedModal modal;
    modal.m_ModalLoop = [&](juce::Component& box) {
        auto* pBox = dynamic_cast<juce::AlertWindow*>(&box);
        vAsked.push_back(pBox != nullptr ? pBox->getDescription() : "(no question)");
        return iAnswer;
    };

    std::vector<juce::File> vStarts;
    g_Script.answer = m_Home.getChildFile("mybank");
    g_Script.whileOpen = [&] {
        vStarts.push_back(g_Script.initial);
        g_Script.bChoose = vStarts.size() == 1;
    };
    pCore->HandleCommand(100011, 0);
    ASSERT_EQ(1u, vAsked.size());
    EXPECT_TRUE(vAsked[0].contains("mybank.xml")) << vAsked[0];
    ASSERT_EQ(2u, vStarts.size());
    EXPECT_EQ(existing, vStarts[1]);
    EXPECT_EQ(juce::String("old"), existing.loadFileAsString());
    EXPECT_EQ(0, pCore->GetRecentFiles().getNumFiles());

    iAnswer = 1;
    for (const char* szTyped : {"mybank", "mybank.xml"})
    {
        SCOPED_TRACE(szTyped);
        vAsked.clear();
        existing.replaceWithText("old");
        g_Script = ChooserScript();
        g_Script.answer = m_Home.getChildFile(szTyped);
        pCore->HandleCommand(100011, 0);
        EXPECT_EQ(1u, vAsked.size());
        EXPECT_TRUE(existing.loadFileAsString().startsWith("<Bank "));
    }

    vAsked.clear();
    g_Script = ChooserScript();
    g_Script.answer = m_Home.getChildFile("new");
    pCore->HandleCommand(100012, 0);
    EXPECT_TRUE(vAsked.empty());
    EXPECT_TRUE(m_Home.getChildFile("new.xml").loadFileAsString().startsWith("<Program "));
    EXPECT_TRUE(s_vShown.empty());
}

// Each dialog starts where the user last opened or saved a file of its kind:
// Save Program in the last program file's folder (under the program's name),
// Save Bank in the last bank file's, Open in the last file's of either kind.
// A program's or bank's own file is still what a save proposes, and a folder
// that is gone gives the home folder again.
TEST_F(FilesFixture, DialogsStartWhereAFileOfTheirKindWasLastOpenedOrSaved)
{
    auto pCore = MakeCore();
    const juce::File programs = m_Home.getChildFile("programs");
    const juce::File banks = m_Home.getChildFile("banks");
    const juce::File other = m_Home.getChildFile("other");
    for (const juce::File& folder : {programs, banks, other})
        ASSERT_TRUE(folder.createDirectory());
    const auto startOf = [&](int iCommand) {
        g_Script = ChooserScript();
        g_Script.bChoose = false;
        pCore->HandleCommand(iCommand, 0);
        return g_Script.initial.getFullPathName();
    };
    const auto choose = [&](int iCommand, const juce::File& file) {
        g_Script = ChooserScript();
        g_Script.answer = file;
        pCore->HandleCommand(iCommand, 0);
    };

    pCore->setCurrentProgram(0);
    EXPECT_EQ(m_Home.getChildFile("Quiet.xml").getFullPathName(), startOf(100012));
    EXPECT_EQ(m_Home.getFullPathName(), startOf(100011));
    choose(100012, programs.getChildFile("p.xml"));
    choose(100011, banks.getChildFile("b.xml"));
    EXPECT_EQ(programs.getChildFile("p.xml").getFullPathName(), startOf(100012));
    EXPECT_EQ(banks.getChildFile("b.xml").getFullPathName(), startOf(100011));
    EXPECT_EQ(banks.getFullPathName(), startOf(100010));

    // A new bank has no file, nor has any of its programs.
    pCore->HandleCommand(100014, 0);
    EXPECT_EQ(programs.getChildFile("initial.xml").getFullPathName(), startOf(100012));
    EXPECT_EQ(banks.getFullPathName(), startOf(100011));

    // Opening a program elsewhere moves Open and Save Program there, not Save Bank.
    ASSERT_TRUE(programs.getChildFile("p.xml").copyFileTo(other.getChildFile("o.xml")));
    choose(100010, other.getChildFile("o.xml"));
    EXPECT_EQ(other.getFullPathName(), startOf(100010));
    pCore->setCurrentProgram(1);
    EXPECT_EQ(other.getChildFile("initial.xml").getFullPathName(), startOf(100012));
    EXPECT_EQ(banks.getFullPathName(), startOf(100011));

    ASSERT_TRUE(other.deleteRecursively());
    EXPECT_EQ(m_Home.getChildFile("initial.xml").getFullPathName(), startOf(100012));
    EXPECT_TRUE(s_vShown.empty());
}

// A save through a link writes the file the link names and keeps the link,
// once the user agrees to replace that file; a FIFO is no file to save into
// and stays as it is, without a question.
TEST_F(FilesFixture, SavesFollowLinksAndRefuseWhatIsNoFile)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "the question before a file is replaced is a window: run this test under xvfb-run";
    auto pCore = MakeCore();
    int cAsked = 0;
    CScriptedModal modal;
    modal.m_ModalLoop = [&](juce::Component&) {
        ++cAsked;
        return 1;
    };
    const juce::File banks = m_Home.getChildFile("banks");
    ASSERT_TRUE(banks.createDirectory());
    const juce::File named = banks.getChildFile("live.xml");
    named.replaceWithText("old");
    const juce::File link = m_Home.getChildFile("current.xml");
    ASSERT_EQ(0, symlink("banks/live.xml", link.getFullPathName().toRawUTF8()));
    g_Script.answer = link;
    pCore->HandleCommand(100011, 0);
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_TRUE(named.loadFileAsString().startsWith("<Bank "));
    EXPECT_EQ(1, banks.getNumberOfChildFiles(juce::File::findFilesAndDirectories));
    EXPECT_EQ(1, cAsked);

    const juce::File fifo = m_Home.getChildFile("fifo.xml");
    ASSERT_EQ(0, mkfifo(fifo.getFullPathName().toRawUTF8(), 0600));
    g_Script.answer = fifo;
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100012, 0);
    EXPECT_EQ(Text(10010) + "\n", ::testing::internal::GetCapturedStdout());
    struct stat status = {};
    ASSERT_EQ(0, lstat(fifo.getFullPathName().toRawUTF8(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(1, cAsked);
}

// The save dialog holds no lock of the program store: a program change goes on
// at once while it is open. The file holds the edited program as the save
// found it; the store, which no longer holds that program, stays as the
// change left it: nothing stored, no file named.
TEST_F(FilesFixture, AProgramChangedWhileTheSaveDialogIsOpenIsSavedAsItWas)
{
    auto pCore = MakeCore();
    pCore->setCurrentProgram(0);
    pCore->SetParameterNotifyingHost(tp_gain, 0.125f);
    const juce::File program = m_Home.getChildFile("edited.xml");
    g_Script.answer = program;
    std::future<void> next;
    bool bNextReturned = false;
    g_Script.whileOpen = [&] {
        next = std::async(std::launch::async, [&] { pCore->NextProgram(); });
        bNextReturned = next.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    };
    pCore->HandleCommand(100012, 0);
    next.wait();
    EXPECT_TRUE(bNextReturned);
    EXPECT_EQ(1, pCore->getCurrentProgram());
    const auto pSaved = juce::parseXML(program);
    ASSERT_NE(nullptr, pSaved);
    EXPECT_EQ(juce::String("Quiet"), pSaved->getStringAttribute("Name"));
    ASSERT_NE(nullptr, pSaved->getChildByName("Parameters"));
    EXPECT_EQ(juce::String("0.125"), pSaved->getChildByName("Parameters")->getStringAttribute("Gain"));
    EXPECT_EQ(program, pCore->GetRecentFiles().getFile(0));

    pCore->setCurrentProgram(0);
    EXPECT_FLOAT_EQ(0.25f, pCore->GetParameterValue(tp_gain));
    g_Script = ChooserScript();
    g_Script.bChoose = false;
    pCore->HandleCommand(100012, 0);
    EXPECT_EQ(m_Home.getChildFile("Quiet.xml"), g_Script.initial);
    EXPECT_TRUE(s_vShown.empty());
}

TEST_F(FilesFixture, OpenedFileIsAppliedAndTellsTheProcess)
{
    auto pCore = MakeCore();
    pCore->setCurrentProgram(0);
    const juce::File program = m_Home.getChildFile("quiet.xml");
    g_Script.answer = program;
    pCore->HandleCommand(100012, 0);
    pCore->setCurrentProgram(2);
    pCore->GetProcess().m_vCalls.clear();
    g_Script = ChooserScript();
    g_Script.answer = program;
    pCore->HandleCommand(100010, 0);
    EXPECT_FALSE(g_Script.bSave);
    EXPECT_EQ(juce::String("Open Program or Bank"), g_Script.strTitle);
    EXPECT_FLOAT_EQ(0.25f, pCore->GetParameterValue(tp_gain));
    EXPECT_EQ(2, pCore->getCurrentProgram());
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());
}

// A recent file that is gone is named without its folder; a file with another
// root element says so at once, and the next failure gives its own reason.
TEST_F(FilesFixture, UnloadableFilesReportTheirReason)
{
    auto pCore = MakeCore();
    const juce::File gone = m_Home.getChildFile("sub").getChildFile("gone.xml");
    pCore->AddRecentFile(gone, false);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(pCore->HandleCommand(100013, 0));
    std::string strExpected = Text(10009);
    strExpected.replace(strExpected.find("@@"), 2, "gone.xml");
    EXPECT_EQ(strExpected + "\n", ::testing::internal::GetCapturedStdout());

    // A folder is no file to open.
    const juce::File folder = m_Home.getChildFile("folder.xml");
    ASSERT_TRUE(folder.createDirectory());
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(pCore->LoadFile(folder));
    strExpected = Text(10009);
    strExpected.replace(strExpected.find("@@"), 2, "folder.xml");
    EXPECT_EQ(strExpected + "\n", ::testing::internal::GetCapturedStdout());

    const juce::File other = m_Home.getChildFile("other.xml");
    other.replaceWithText("<foo bar=\"1\"/>");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(pCore->LoadFile(other));
    EXPECT_EQ(Text(10007) + "\n", ::testing::internal::GetCapturedStdout());
    ::testing::internal::CaptureStdout();
    pCore->setCurrentProgram(42);
    EXPECT_EQ(Text(10008) + "\n", ::testing::internal::GetCapturedStdout());
}
