// The preferences file as outside input: hand-written and hostile files, a
// hostile stored audio set-up and a last-opened bank that is no regular file
// never hang or crash the core that reads them.
#include "CoreFixture.h"

#include "qel/log/qel_language.h"
#include "support/Watchdog.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string WithArgument(int iId, const std::string& strArgument)
{
    std::string strText = GetLanguageString(iId);
    strText.replace(strText.find("@@"), 2, strArgument);
    return strText;
}

std::string Repeated(const std::string& strText, int cTimes)
{
    std::string strOut;
    while (cTimes-- > 0)
        strOut += strText;
    return strOut;
}

class PreferencesInput : public CoreFixture
{
protected:
    // A core is built in well under a second; a hang ends the program.
    std::unique_ptr<CQELCore> MakeCoreWatched(const std::string& strWhat)
    {
        const CWatchdog watchdog(std::chrono::seconds(60), strWhat.c_str());
        return MakeCore();
    }

    juce::File SetAside() const { return PreferencesFile().getSiblingFile("Velto (unreadable).xml"); }
};
}

// A file that does not read is moved aside as it is, the core starts from
// the defaults and says so once; the next core reads what the first wrote.
TEST_F(PreferencesInput, AFileThatDoesNotReadIsSetAsideAndTheUserToldOnce)
{
    const struct
    {
        const char* szName;
        std::string strText;
    } rgCases[] = {
        {"instruction inside an element",
         R"(<PROPERTIES><VALUE name="WindowX" val="5"/><?p?>x</PROPERTIES>)"},
        {"instruction inside the stored audio set-up",
         R"(<PROPERTIES><VALUE name="AudioSetup"><DEVICESETUP><?p?>x</DEVICESETUP></VALUE></PROPERTIES>)"},
        {"self-referencing entity",
         R"(<!DOCTYPE a [<!ENTITY a "&&a;">]><PROPERTIES><VALUE name="Gain_CC" val="&a;"/></PROPERTIES>)"},
        {"50,000 nested elements",
         R"(<PROPERTIES><VALUE name="AudioSetup">)" + Repeated("<a>", 50000) + Repeated("</a>", 50000)
             + "</VALUE></PROPERTIES>"},
        {"not XML", std::string("\x02\x00\x00\x00 binary", 11)},
        {"another root", R"(<SETTINGS><VALUE name="WindowX" val="5"/></SETTINGS>)"},
    };
    for (const auto& c : rgCases)
    {
        ASSERT_TRUE(PreferencesFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(PreferencesFile().replaceWithData(c.strText.data(), c.strText.size())) << c.szName;
        s_vShown.clear();
        {
            auto pCore = MakeCoreWatched(c.szName);
            EXPECT_EQ(4, pCore->GetProgramCount()) << c.szName;
            RunPostedMessages();
            EXPECT_EQ(std::vector<std::string>{WithArgument(10039, SetAside().getFullPathName().toStdString())},
                      s_vShown)
                << c.szName;
            int iX = 0, iY = 0;
            juce::XmlElement* pSetup = nullptr;
            ASSERT_TRUE(pCore->GetWindowState(&iX, &iY, &pSetup)) << c.szName;
            EXPECT_EQ(-100, iX) << c.szName;
            EXPECT_EQ(nullptr, pSetup) << c.szName;
            delete pSetup;
        }
        juce::MemoryBlock kept;
        ASSERT_TRUE(SetAside().loadFileAsData(kept)) << c.szName;
        EXPECT_EQ(juce::MemoryBlock(c.strText.data(), c.strText.size()), kept) << c.szName;

        s_vShown.clear();
        MakeCoreWatched(c.szName).reset();
        RunPostedMessages();
        EXPECT_TRUE(s_vShown.empty()) << c.szName;
        juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
        EXPECT_EQ(-100, written.getIntValue("WindowX")) << c.szName;
        ASSERT_TRUE(SetAside().deleteFile());
    }
}

// Neither a FIFO (a read waits for a writer) nor a device (a read never
// ends) is read as preferences; each is moved aside, not deleted.
TEST_F(PreferencesInput, NoRegularFileIsNeverRead)
{
    ASSERT_TRUE(PreferencesFile().getParentDirectory().createDirectory().wasOk());
    const std::string strPath = PreferencesFile().getFullPathName().toStdString();
    for (const char* szKind : {"fifo", "link to a device"})
    {
        const bool bFifo = std::string(szKind) == "fifo";
        ASSERT_EQ(0, bFifo ? mkfifo(strPath.c_str(), 0600) : symlink("/dev/zero", strPath.c_str())) << szKind;
        s_vShown.clear();
        MakeCoreWatched(szKind).reset();
        RunPostedMessages();
        EXPECT_EQ(1u, s_vShown.size()) << szKind;
        struct stat info = {};
        ASSERT_EQ(0, lstat(SetAside().getFullPathName().toRawUTF8(), &info)) << szKind;
        EXPECT_TRUE(bFifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode)) << szKind;
        EXPECT_TRUE(PreferencesFile().existsAsFile()) << szKind;
        ASSERT_TRUE(SetAside().deleteFile());
        ASSERT_TRUE(PreferencesFile().deleteFile());
    }
}

// A set-up stored as text that does not read is no set-up; the rest of the
// file holds.
TEST_F(PreferencesInput, AStoredSetUpThatDoesNotReadIsNone)
{
    // Written by hand: JUCE's own writer would read the value as XML.
    ASSERT_TRUE(PreferencesFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(PreferencesFile().replaceWithText(
        R"(<PROPERTIES><VALUE name="WindowX" val="12"/>)"
        R"(<VALUE name="AudioSetup" val="&lt;DEVICESETUP&gt;&lt;?p?&gt;x&lt;/DEVICESETUP&gt;"/></PROPERTIES>)"));
    auto pCore = MakeCoreWatched("stored set-up");
    int iX = 0, iY = 0;
    juce::XmlElement* pSetup = nullptr;
    ASSERT_TRUE(pCore->GetWindowState(&iX, &iY, &pSetup));
    EXPECT_EQ(nullptr, pSetup);
    delete pSetup;
    EXPECT_EQ(12, iX);
    EXPECT_TRUE(s_vShown.empty());
    EXPECT_FALSE(SetAside().exists());
}

// The last-opened bank is read only when it is a regular file: a device or a
// FIFO is reported like a file that cannot be opened, the factory bank
// loads, and the key goes.
TEST_F(PreferencesInput, ALastOpenedBankThatIsNoRegularFileIsNotRead)
{
    const juce::File fifo = m_Home.getChildFile("bank.fifo");
    ASSERT_EQ(0, mkfifo(fifo.getFullPathName().toRawUTF8(), 0600));
    for (const juce::File& bank : {juce::File("/dev/zero"), fifo, m_Home})
    {
        WritePreferences({{"LastOpenedBank", bank.getFullPathName().toStdString()}});
        ::testing::internal::CaptureStdout();
        auto pCore = MakeCoreWatched(bank.getFullPathName().toStdString());
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find(
                                         WithArgument(10009, bank.getFileName().toStdString())))
            << bank.getFullPathName();
        EXPECT_EQ(4, pCore->GetProgramCount());
        pCore.reset();
        juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
        EXPECT_FALSE(written.containsKey("LastOpenedBank")) << bank.getFullPathName();
    }
}
