// Construction, destruction, the initial bank and the preferences.
#include "CoreFixture.h"

#include "CQELEditor.h"

#include "qel/log/qel_language.h"
#include "qel/lookandfeel/AutoDeletedLookAndFeel.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
// Looks up a language string by id, so tests compare against the core's own text without spelling
// it out.
std::string Text(int iId)
{
    return GetLanguageString(iId);
}

std::string ProgramName(CQELCore& core, int iIndex)
{
    // Zero-filled so the returned string ends at the first byte GetProgramName leaves untouched.
    char szName[24] = {};
    core.GetProgramName(iIndex, szName);
    return szName;
}
}

// A first start loads the factory bank and writes the preferences only when
// the core goes.
TEST_F(CoreFixture, FirstStartLoadsTheFactoryBankAndWritesPreferencesOnDeletion)
{
    auto pCore = MakeCore();
    EXPECT_TRUE(s_vShown.empty());
    EXPECT_EQ(juce::String("Velto"), pCore->getName());
    ASSERT_EQ(kcTestExposed, static_cast<int>(pCore->getParameters().size()));
    EXPECT_EQ(juce::String("Time"), pCore->getParameters()[tp_time]->getName(16));
    EXPECT_EQ(4, pCore->GetProgramCount());
    EXPECT_EQ(1, pCore->getCurrentProgram());
    EXPECT_EQ("Quiet", ProgramName(*pCore, 0));
    EXPECT_EQ("Third", ProgramName(*pCore, 2));
    // The gain of the current program (index 1) is 0.75.
    EXPECT_FLOAT_EQ(0.75f, pCore->GetParameterValue(tp_gain));
    // Nothing is written while the core lives; the reset below is what creates the file.
    EXPECT_FALSE(PreferencesFile().existsAsFile());

    pCore.reset();
    ASSERT_TRUE(PreferencesFile().existsAsFile());
    juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
    EXPECT_EQ(juce::String("None"), written.getValue("Gain_CC"));
    // WindowX is written as -100 although no window was ever placed, and no LastOpenedBank key
    // appears because no bank file was opened.
    EXPECT_EQ(-100, written.getIntValue("WindowX"));
    EXPECT_FALSE(written.containsKey("LastOpenedBank"));
}

// F1/F3: a core without preferences fails to build, says so twice (once the
// construction is over and the loop runs), and survives everything a host may
// still do with it.
TEST_F(CoreFixture, FailedCoreReportsAndToleratesEveryHostCall)
{
    MakeHomeUnwritable();
    auto pCore = MakeCore();
    // Nothing is shown during construction; both boxes arrive only once the posted messages run.
    EXPECT_TRUE(s_vShown.empty());
    RunPostedMessages();
    // The two texts are compared as an exact sequence, so their order matters.
    ASSERT_EQ((std::vector<std::string>{Text(10003), Text(10002)}), s_vShown);
    EXPECT_EQ(0, pCore->GetProgramCount());
    EXPECT_TRUE(pCore->getParameters().isEmpty());

    pCore->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int iChannel = 0; iChannel < 2; ++iChannel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(iChannel), 0.5f, 64);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::programChange(1, 3), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 5);
    Process(*pCore, buffer, midi);
    // Whichever path Process takes, the block filled with 0.5 comes out silent.
    EXPECT_EQ(0.0f, buffer.getMagnitude(0, 64));

    juce::MemoryBlock state("untouched", 9);
    pCore->getStateInformation(state);
    // The state block is left as it was: nine bytes in, the same nine bytes out.
    EXPECT_EQ(juce::MemoryBlock("untouched", 9), state);
    ::testing::internal::CaptureStdout();
    pCore->setCurrentProgram(3);
    // On a failed core, the text for a program change goes to standard output, which is captured
    // here.
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find(Text(10008)));
    int iX = 0;
    // The same int receives both coordinates; only the false results matter here.
    EXPECT_FALSE(pCore->GetWindowState(&iX, &iX, nullptr));
    EXPECT_FALSE(pCore->SetWindowState(1, 2, nullptr));
    pCore.reset();
}

// A last-opened bank that is gone or unreadable: the reason is printed (no
// editor yet), the factory bank loads, and the key goes at once.
TEST_F(CoreFixture, UnusableLastBankFallsBackToTheFactoryBank)
{
    const juce::File notXml = m_Home.getChildFile("broken.xml");
    notXml.replaceWithText("not xml at all <");
    const struct
    {
        juce::File bank;
        std::string strMessage;
    } krgCases[] = {{m_Home.getChildFile("gone.xml"), Text(10009).replace(Text(10009).find("@@"), 2, "gone.xml")},
                    {notXml, Text(10007)}};
    for (const auto& test : krgCases)
    {
        // Each case rewrites the preferences with only the bank key, because the previous case's
        // core removed it.
        WritePreferences({{"LastOpenedBank", test.bank.getFullPathName().toStdString()}});
        ::testing::internal::CaptureStdout();
        auto pCore = MakeCore();
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find(test.strMessage));
        EXPECT_EQ("Quiet", ProgramName(*pCore, 0));
        pCore.reset();
        juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
        // The file name is streamed so that a failure says which case it was.
        EXPECT_FALSE(written.containsKey("LastOpenedBank")) << test.bank.getFileName();
    }
}

// A bank file opened once is the bank the next core starts with.
TEST_F(CoreFixture, LoadedBankBecomesTheNextStartsBank)
{
    juce::MemoryBlock state;
    {
        auto pCore = MakeCore();
        pCore->changeProgramName(pCore->getCurrentProgram(), "Saved");
        pCore->getStateInformation(state);
    }
    const juce::File bankFile = m_Home.getChildFile("mine.xml");
    // The XML starts 8 bytes into the state block; a 100-byte state would have 92 bytes parsed.
    auto pBank = juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(state.getData()) + 8,
                                                       static_cast<int>(state.getSize()) - 8));
    ASSERT_NE(nullptr, pBank);
    bankFile.replaceWithText(pBank->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    {
        auto pCore = MakeCore();
        EXPECT_TRUE(pCore->LoadFile(bankFile));
        EXPECT_EQ("Saved", ProgramName(*pCore, 1));
        // Opening the file also puts it first in the recent-files list.
        EXPECT_EQ(bankFile, pCore->GetRecentFiles().getFile(0));
    }
    auto pCore = MakeCore();
    // A fresh core starts with the bank named in the preferences that the previous core wrote on
    // deletion.
    EXPECT_EQ("Saved", ProgramName(*pCore, 1));
    EXPECT_TRUE(s_vShown.empty());
}

TEST_F(CoreFixture, ControllerMapIsReadFromThePreferences)
{
    const struct
    {
        const char* szValue;
        int iController;
    } krgCases[] = {{"7", 7}, {"None", -1}, {"130", -1}, {"-1", -1}, {"abc", 0}, {nullptr, -1}};
    for (const auto& test : krgCases)
    {
        // Each case starts without a preferences file, so the nullptr case really has no key.
        PreferencesFile().deleteFile();
        // Keys are compared without case.
        if (test.szValue != nullptr)
            WritePreferences({{"time_cc", test.szValue}});
        auto pCore = MakeCore();
        EXPECT_EQ(test.iController, pCore->GetParameterController(tp_time))
            << (test.szValue != nullptr ? test.szValue : "absent");
    }
}

TEST_F(CoreFixture, RecentFilesKeepTheirOrderAndAreRenumbered)
{
    const juce::String strThree = m_Home.getChildFile("three.xml").getFullPathName();
    const juce::String strSeven = m_Home.getChildFile("seven.xml").getFullPathName();
    // Numbers 3 and 7 plus a relative path: the relative entry is dropped, and the other two keep
    // their order and are saved as ROFL0 and ROFL1.
    WritePreferences({{"ROFL3", strThree.toStdString()}, {"ROFL7", strSeven.toStdString()}, {"ROFL5", "relative"}});
    {
        auto pCore = MakeCore();
        ASSERT_EQ(2, pCore->GetRecentFiles().getNumFiles());
        EXPECT_EQ(strThree, pCore->GetRecentFiles().getFile(0).getFullPathName());
        EXPECT_EQ(strSeven, pCore->GetRecentFiles().getFile(1).getFullPathName());
    }
    juce::PropertiesFile written(PreferencesFile(), PreferencesOptions());
    EXPECT_EQ(strThree, written.getValue("ROFL0"));
    EXPECT_EQ(strSeven, written.getValue("ROFL1"));
    // No old numbering survives: every key from ROFL2 to ROFL9 is absent.
    for (int i = 2; i < 10; ++i)
        EXPECT_FALSE(written.containsKey("ROFL" + juce::String(i)));
}

TEST_F(CoreFixture, WindowStateSurvivesTheNextStart)
{
    {
        auto pCore = MakeCore();
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("deviceType", "JACK");
        // The position 10, 20 and the device setup reach the next core through the preferences
        // written on deletion.
        EXPECT_TRUE(pCore->SetWindowState(10, 20, &setup));
    }
    auto pCore = MakeCore();
    int iX = 0, iY = 0;
    juce::XmlElement* pSetup = nullptr;
    ASSERT_TRUE(pCore->GetWindowState(&iX, &iY, &pSetup));
    // The caller owns the element GetWindowState hands out, so it is wrapped here.
    std::unique_ptr<juce::XmlElement> setup(pSetup);
    EXPECT_EQ(10, iX);
    EXPECT_EQ(20, iY);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(juce::String("JACK"), setup->getStringAttribute("deviceType"));
}

TEST_F(CoreFixture, ModalPopupPreferenceIsReadAfterTheFlagIsReset)
{
    WritePreferences({{"ModalPopupDialogs", "1"}});
    // The flag is global, so it is cleared first to show that the core is what sets it.
    g_bModalPopupDialogs = false;
    auto pFirst = MakeCore();
    EXPECT_TRUE(g_bModalPopupDialogs);
    PreferencesFile().deleteFile();
    auto pSecond = MakeCore();
    // Without a preferences file, the second core sets the flag back to false.
    EXPECT_FALSE(g_bModalPopupDialogs);
}

TEST_F(CoreFixture, EachCoreInstallsTheDefaultLookAndFeel)
{
    auto pFirst = MakeCore();
    auto* pFirstLook = dynamic_cast<AutoDeletedLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE(nullptr, pFirstLook);
    auto pSecond = MakeCore();
    auto* pSecondLook = dynamic_cast<AutoDeletedLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE(nullptr, pSecondLook);
    // Each core installs a look-and-feel object of its own, so the default changes when the second
    // core is built.
    EXPECT_NE(pFirstLook, pSecondLook);
}

// The all-users file is used first, but only when it already exists; a user's
// file is made otherwise.
TEST_F(CoreFixture, AllUsersPreferencesAreUsedOnlyWhenTheyExist)
{
    const juce::File allUsers = m_Home.getChildFile("system").getChildFile("Harlun").getChildFile("Velto.xml");
    // Unlike the fixture's path, this one can be created, but it does not exist yet.
    SetAllUsersPreferencesFile(allUsers);
    MakeCore().reset();
    EXPECT_TRUE(PreferencesFile().existsAsFile());
    // The first core does not create the all-users file; it writes the user's file instead.
    EXPECT_FALSE(allUsers.exists());

    PreferencesFile().deleteFile();
    ASSERT_TRUE(allUsers.create().wasOk());
    MakeCore().reset();
    // Once the all-users file exists, it is the one read and written, and no user file appears.
    EXPECT_FALSE(PreferencesFile().exists());
    juce::PropertiesFile written(allUsers, PreferencesOptions());
    EXPECT_TRUE(written.containsKey("WindowX"));
}

// A core deleted before its editor detaches it; the editor's holder deletes
// the orphan later, which then reaches nothing of the core: the core's memory
// is wiped as soon as it is gone, so any read of it would crash.
TEST_F(CoreFixture, DeletedCoreDetachesItsEditor)
{
    // Raw storage sized and aligned for one core, so the core can be placed, destroyed and then
    // wiped while the memory stays allocated.
    struct alignas(CQELCore) CoreStorage
    {
        unsigned char rgb[sizeof(CQELCore)];
    };
    const auto pStorage = std::make_unique<CoreStorage>();
    auto* pCore = new (pStorage->rgb) CQELCore();
    auto* pEditor = dynamic_cast<CQELEditor*>(pCore->createEditorIfNeeded());
    ASSERT_NE(nullptr, pEditor);
    pCore->~CQELCore();
    // From here on, any access the editor makes to its core finds only zeroed bytes.
    std::memset(pStorage->rgb, 0, sizeof pStorage->rgb);
    EXPECT_TRUE(pEditor->m_bDetached);
    // The editor is deleted after its core, the order this test checks.
    delete pEditor;
}
