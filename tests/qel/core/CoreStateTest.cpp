// Host parameters, programs, state chunks and the interfaces the editor and
// the standalone window use.
#include "CoreFixture.h"

#include "CQELEditor.h"

#include "qel/log/qel_language.h"
#include "qel/log/qel_launcher.h"
#include "qel/state/BinaryXml.h"

#include <cstring>
#include <functional>

namespace
{
std::string Text(int iId)
{
    return GetLanguageString(iId);
}

// Counts how often the host is told to refresh what it shows of the plug-in.
class CHostDisplay : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { ++m_cUpdates; }

    int m_cUpdates = 0;
};

bool RefuseLaunch(const juce::String& strTarget, bool)
{
    CoreFixture::s_vLaunched.push_back(strTarget.toStdString());
    return false;
}

std::string WithArgument(int iId, const std::string& strArgument)
{
    std::string strText = GetLanguageString(iId);
    strText.replace(strText.find("@@"), 2, strArgument);
    return strText;
}

uint32_t ReadLittleEndian(const juce::MemoryBlock& block, size_t iOffset)
{
    const auto* pBytes = static_cast<const unsigned char*>(block.getData()) + iOffset;
    return pBytes[0] | (pBytes[1] << 8) | (pBytes[2] << 16) | (static_cast<uint32_t>(pBytes[3]) << 24);
}

std::unique_ptr<juce::XmlElement> ChunkElement(const juce::MemoryBlock& block)
{
    return juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                                 static_cast<int>(block.getSize()) - 8));
}
}

// Host automation reaches the process at offset 0; host texts are the
// manager's, editor texts also pass the product's last word.
TEST_F(CoreFixture, HostParametersDelegateToTheParameterManager)
{
    auto pCore = MakeCore();
    auto* pMode = pCore->getParameters()[tp_mode];
    pMode->setValue(0.0f);
    pCore->GetProcess().m_vChanges.clear();
    pMode->setValue(1.0f);
    ASSERT_EQ(1u, pCore->GetProcess().m_vChanges.size());
    EXPECT_EQ(0, pCore->GetProcess().m_vChanges[0].iSampleOffset);
    EXPECT_EQ(2.0f, pCore->GetProcess().m_vChanges[0].fPlain);
    EXPECT_EQ(juce::String("Diatonic"), pMode->getCurrentValueAsText());
    EXPECT_EQ(3, pMode->getNumSteps());
    EXPECT_TRUE(pMode->isDiscrete());
    char szText[16] = {};
    pCore->GetParameterText(tp_mode, szText);
    EXPECT_STREQ("Dia", szText);
    pCore->DescribeDisplayValue(tp_mode, 2, szText);
    EXPECT_STREQ("Dia", szText);
    EXPECT_EQ(juce::String("Diatonic"), pCore->getParameterValueText(tp_mode, 2));
    EXPECT_EQ(3, pCore->GetValueCount(tp_mode));
    EXPECT_EQ(0, pCore->GetValueCount(tp_gain));
    // The gain's text carries its unit: hosts get no label to repeat it.
    EXPECT_EQ(juce::String("-60.00dB"), pCore->getParameters()[tp_gain]->getText(0.0f, 16));
    EXPECT_EQ(juce::String(), pCore->getParameters()[tp_gain]->getLabel());
    EXPECT_EQ(juce::String("dB"), pCore->getParameterUnitLabel(tp_gain));
    EXPECT_FLOAT_EQ(0.125f, pCore->GetParameterDefault(tp_time));

    pCore->setParameterDisplayValue(tp_gain, 0.0f);
    EXPECT_FLOAT_EQ(60.0f / 72.0f, pCore->getParameters()[tp_gain]->getValue());
    EXPECT_FLOAT_EQ(0.0f, pCore->GetProcess().m_vChanges.back().fPlain);
}

// F6: a bank chunk always holds every slot, empty ones as default programs,
// and the current program's edits are stored into it first.
TEST_F(CoreFixture, BankChunkHoldsEverySlotAndRestoresBitForBit)
{
    juce::MemoryBlock chunk;
    std::vector<float> vValues;
    {
        auto pCore = MakeCore();
        pCore->getParameters()[tp_time]->setValue(0.3f);
        EXPECT_TRUE(pCore->IsCurrentProgramModified());
        pCore->getStateInformation(chunk);
        EXPECT_FALSE(pCore->IsCurrentProgramModified());
        for (auto* pParameter : pCore->getParameters())
            vValues.push_back(pParameter->getValue());
    }
    ASSERT_GT(chunk.getSize(), 8u);
    EXPECT_EQ(0x21324356u, ReadLittleEndian(chunk, 0));
    EXPECT_EQ(chunk.getSize() - 8, ReadLittleEndian(chunk, 4));
    EXPECT_NE(0, static_cast<const char*>(chunk.getData())[chunk.getSize() - 1]);
    auto pBank = ChunkElement(chunk);
    ASSERT_NE(nullptr, pBank);
    EXPECT_EQ(4, pBank->getNumChildElements());
    EXPECT_EQ(juce::String(), pBank->getChildElement(3)->getStringAttribute("Name"));

    auto pCore = MakeCore();
    pCore->getParameters()[tp_time]->setValue(0.9f);
    pCore->GetProcess().m_vCalls.clear();
    pCore->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    std::vector<float> vRestored;
    for (auto* pParameter : pCore->getParameters())
        vRestored.push_back(pParameter->getValue());
    EXPECT_EQ(vValues, vRestored);
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());
    juce::MemoryBlock again;
    pCore->getStateInformation(again);
    EXPECT_EQ(chunk, again);
}

std::vector<float> HostValues(CQELCore& core)
{
    std::vector<float> vValues;
    for (auto* pParameter : core.getParameters())
        vValues.push_back(pParameter->getValue());
    return vValues;
}

// Garbage or another product's program: the program stays as it was, the
// reason is reported (the store's own first), and the process is told.
TEST_F(CoreFixture, UnreadableChunksReportAndLeaveTheProgram)
{
    auto pCore = MakeCore();
    const std::vector<float> vBefore = HostValues(*pCore);
    juce::MemoryBlock foreign;
    {
        juce::XmlElement program("Program");
        program.setAttribute("Version", 1);
        program.setAttribute("Application", "Other");
        program.setAttribute("Name", "Alien");
        XmlToBinary(program, foreign);
    }
    const char kszGarbage[] = "VC2!garbage";
    const struct
    {
        bool bBank;
        const void* pData;
        int cbData;
        std::string strMessage;
    } krgCases[] = {{true, kszGarbage, 11, Text(10008)},
                    {false, kszGarbage, 11, Text(10008)},
                    {false, foreign.getData(), static_cast<int>(foreign.getSize()), Text(10005)}};
    for (const auto& test : krgCases)
    {
        pCore->GetProcess().m_vCalls.clear();
        ::testing::internal::CaptureStdout();
        if (test.bBank)
            pCore->setStateInformation(test.pData, test.cbData);
        else
            pCore->setCurrentProgramStateInformation(test.pData, test.cbData);
        const std::string strPrinted = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(test.strMessage + "\n", strPrinted);
        EXPECT_EQ(vBefore, HostValues(*pCore));
        EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());
    }
    char szName[24] = {};
    pCore->GetCurrentProgramName(szName);
    EXPECT_STREQ("Second", szName);
}

TEST_F(CoreFixture, ProgramChunkAppliesToTheCurrentProgramOnly)
{
    auto pCore = MakeCore();
    pCore->setCurrentProgram(0);
    juce::MemoryBlock program;
    pCore->getCurrentProgramStateInformation(program);
    auto pElement = ChunkElement(program);
    ASSERT_NE(nullptr, pElement);
    EXPECT_EQ(juce::String("Quiet"), pElement->getStringAttribute("Name"));

    pCore->setCurrentProgram(2);
    pCore->setCurrentProgramStateInformation(program.getData(), static_cast<int>(program.getSize()));
    EXPECT_EQ(2, pCore->getCurrentProgram());
    EXPECT_FLOAT_EQ(0.25f, pCore->GetParameterValue(tp_gain));
}

TEST_F(CoreFixture, ProgramSelectionAppliesAndReportsFailure)
{
    auto pCore = MakeCore();
    pCore->GetProcess().m_vCalls.clear();
    EXPECT_TRUE(pCore->SelectProgram(2));
    EXPECT_EQ(2, pCore->GetCurrentProgram());
    EXPECT_FLOAT_EQ(1.0f, pCore->GetParameterValue(tp_time));
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());

    ::testing::internal::CaptureStdout();
    pCore->setCurrentProgram(9);
    EXPECT_EQ(Text(10008) + "\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(2, pCore->GetCurrentProgram());
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());

    // The factory bank leaves the last slot empty: it is selected, but there
    // is nothing to apply.
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100006, 0);
    EXPECT_EQ(Text(10008) + "\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(3, pCore->GetCurrentProgram());
    pCore->HandleCommand(100006, 0);
    EXPECT_EQ(3, pCore->GetCurrentProgram());
}

// A new program gives the current slot every default and the initial name,
// stored, and tells the process; the other slots and the current index stay.
TEST_F(CoreFixture, NewProgramResetsTheCurrentSlotOnly)
{
    auto pCore = MakeCore();
    pCore->SelectProgram(2);
    pCore->getParameters()[tp_mix]->setValue(0.3f);
    pCore->getParameters()[tp_mode]->setValue(1.0f);
    pCore->GetProcess().m_vCalls.clear();
    EXPECT_TRUE(pCore->HandleCommand(100015, 0));

    EXPECT_EQ(2, pCore->GetCurrentProgram());
    for (int i = 0; i < kcTestExposed; ++i)
        EXPECT_FLOAT_EQ(pCore->GetParameterDefault(i), pCore->GetParameterValue(i)) << i;
    EXPECT_EQ(Text(10004), pCore->getProgramName(2).toStdString());
    EXPECT_FALSE(pCore->IsCurrentProgramModified());
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());
    EXPECT_EQ(juce::String("Second"), pCore->getProgramName(1));

    // Stored: leaving the slot and coming back finds the defaults.
    pCore->SelectProgram(1);
    EXPECT_FLOAT_EQ(1.0f, pCore->GetParameterValue(tp_mix));
    pCore->SelectProgram(2);
    EXPECT_FLOAT_EQ(pCore->GetParameterDefault(tp_mix), pCore->GetParameterValue(tp_mix));
}

// Each step applies the program, tells the process and tells the host once;
// at either end nothing happens and nothing is said.
TEST_F(CoreFixture, NextAndPreviousTellTheHostOnce)
{
    auto pCore = MakeCore();
    pCore->setCurrentProgram(0);
    CHostDisplay display;
    pCore->addListener(&display);
    pCore->GetProcess().m_vCalls.clear();
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100006, 0);
    EXPECT_EQ(1, pCore->getCurrentProgram());
    EXPECT_EQ(1, display.m_cUpdates);
    EXPECT_EQ(1u, pCore->GetProcess().CallsOf("ProgramChanged").size());
    pCore->HandleCommand(100005, 0);
    pCore->HandleCommand(100005, 0);
    EXPECT_EQ(0, pCore->getCurrentProgram());
    EXPECT_EQ(2, display.m_cUpdates);
    EXPECT_EQ(2u, pCore->GetProcess().CallsOf("ProgramChanged").size());
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    pCore->removeListener(&display);
}

TEST_F(CoreFixture, RenamingMarksTheProgramModifiedEvenWhenUnchanged)
{
    auto pCore = MakeCore();
    EXPECT_FALSE(pCore->IsCurrentProgramModified());
    pCore->SetCurrentProgramName("Second");
    EXPECT_TRUE(pCore->IsCurrentProgramModified());
}

// A rename is an edit of the program, as its values are: left without Store,
// however it is left, the program keeps its stored name, so the list, a saved
// bank and selecting it again all show that name; a stored rename stays.
TEST_F(CoreFixture, AProgramLeftWithoutStoreKeepsItsStoredName)
{
    auto pCore = MakeCore();
    pCore->prepareToPlay(48000.0, 64);
    const struct
    {
        const char* szWhat;
        std::function<void()> leave;
    } rgWays[] = {
        {"next", [&] { pCore->HandleCommand(100006, 0); }},
        {"the list", [&] { pCore->SelectProgram(2); }},
        {"the host", [&] { pCore->setCurrentProgram(1); }},
        {"MIDI",
         [&] {
             juce::AudioBuffer<float> buffer(2, 64);
             buffer.clear();
             juce::MidiBuffer midi;
             midi.addEvent(juce::MidiMessage::programChange(1, 2), 0);
             Process(*pCore, buffer, midi);
         }},
        {"storing a copy elsewhere", [&] { pCore->HandleCommand(100004, 3); }},
    };
    // What each place says program 1 is called.
    const auto names = [&] {
        juce::MemoryBlock bank;
        pCore->getStateInformation(bank);
        const auto pBank = ChunkElement(bank);
        const juce::String strSaved = pBank != nullptr ? pBank->getChildElement(0)->getStringAttribute("Name") : "";
        const juce::String strListed = pCore->getProgramName(0);
        pCore->setCurrentProgram(0);
        char szSelected[24] = {};
        pCore->GetCurrentProgramName(szSelected);
        return std::vector<juce::String>{strListed, strSaved, juce::String::fromUTF8(szSelected)};
    };
    for (const auto& way : rgWays)
    {
        SCOPED_TRACE(way.szWhat);
        pCore->setCurrentProgram(0);
        pCore->SetCurrentProgramName("Zed");
        way.leave();
        EXPECT_NE(0, pCore->getCurrentProgram());
        EXPECT_EQ(std::vector<juce::String>(3, "Quiet"), names());
    }
    pCore->SetCurrentProgramName("Zed");
    pCore->HandleCommand(100003, 0);
    pCore->HandleCommand(100006, 0);
    EXPECT_EQ(std::vector<juce::String>(3, "Zed"), names());
}

TEST_F(CoreFixture, UpgradesOnlyWhatTheProcessAccepts)
{
    auto pCore = MakeCore();
    juce::XmlElement program("Program");
    EXPECT_FALSE(pCore->UpgradeProgram(nullptr, 0, 1));
    EXPECT_FALSE(pCore->UpgradeProgram(&program, 1, 1));
    EXPECT_FALSE(pCore->UpgradeProgram(&program, 0, 1));
    pCore->GetProcess().m_bAcceptUpgrade = true;
    EXPECT_TRUE(pCore->UpgradeProgram(&program, 0, 1));
    EXPECT_EQ(1, program.getIntAttribute("Version"));
}

TEST_F(CoreFixture, EngineStatusWithoutVoicesOrResults)
{
    auto pCore = MakeCore();
    EXPECT_EQ(0, pCore->GetVoiceUsage());
    float fValue = 0.0f;
    bool bRead = false;
    EXPECT_FALSE(pCore->GetResults(4, 12345, 1, &fValue, true, &bRead));
}

// The editor is made under the store's lock with the core; parameter changes,
// name changes and unhandled commands reach it, and the process hears of the
// editor when the program changes.
TEST_F(CoreFixture, EditorReceivesWhatTheCoreRoutesToIt)
{
    auto pCore = MakeCore();
    auto* pEditor = dynamic_cast<CQELEditor*>(pCore->createEditorIfNeeded());
    ASSERT_NE(nullptr, pEditor);
    pCore->getParameters()[tp_mix]->setValue(0.5f);
    EXPECT_EQ(1, pEditor->m_cParameterChanges.load());
    pCore->changeProgramName(pCore->getCurrentProgram(), "Renamed");
    EXPECT_EQ(std::vector<std::string>{"Renamed"}, pEditor->m_vProgramNames);
    EXPECT_TRUE(pCore->HandleCommand(4242, 1));
    EXPECT_EQ(std::vector<int>{4242}, pEditor->m_vCommands);
    EXPECT_TRUE(pCore->HandleCommand(pCore->GetProcess().m_iOwnCommand, 0));
    EXPECT_EQ(1u, pEditor->m_vCommands.size());
    pCore->SelectProgram(0);
    EXPECT_EQ(pEditor, pCore->GetProcess().m_pLastEditor);

    pCore->ReleaseEditor(pEditor);
    delete pEditor;
    EXPECT_FALSE(pCore->HandleCommand(4243, 1));
    pCore->SelectProgram(1);
    EXPECT_EQ(nullptr, pCore->GetProcess().m_pLastEditor);
}

// A product with internal parameters: a new block given to the core reaches
// the attached editor (unless the change asks not to tell it), and so does
// every block a program selection applies.
TEST_F(CoreFixture, InternalParameterChangesReachTheEditor)
{
    CTestProcess::s_bWithInternal = true;
    auto pCore = MakeCore();
    CTestProcess::s_bWithInternal = false;
    auto* pEditor = dynamic_cast<CQELEditor*>(pCore->createEditorIfNeeded());
    ASSERT_NE(nullptr, pEditor);

    const std::vector<unsigned char> vKey = {3, 0, 0, 0};
    pCore->InternalParameterChanged(tp_key, 4, vKey.data(), true, true);
    ASSERT_EQ(1u, pEditor->m_vInternalChanges.size());
    EXPECT_EQ(tp_key, pEditor->m_vInternalChanges[0].first);
    EXPECT_EQ(vKey, pEditor->m_vInternalChanges[0].second);
    std::vector<unsigned char> vStored(4);
    EXPECT_TRUE(pCore->GetInternalParameterValue(tp_key, 4, vStored.data()));
    EXPECT_EQ(vKey, vStored);

    const std::vector<unsigned char> vQuiet = {9, 0, 0, 0};
    pCore->InternalParameterChanged(tp_key, 4, vQuiet.data(), false, true);
    EXPECT_EQ(1u, pEditor->m_vInternalChanges.size());

    pEditor->m_vInternalChanges.clear();
    pCore->SelectProgram(1);
    ASSERT_EQ(2u, pEditor->m_vInternalChanges.size());
    EXPECT_EQ(tp_key, pEditor->m_vInternalChanges[0].first);
    EXPECT_EQ(tp_tag, pEditor->m_vInternalChanges[1].first);
    EXPECT_EQ(6u, pEditor->m_vInternalChanges[1].second.size());

    pCore->ReleaseEditor(pEditor);
    delete pEditor;
}

// The web page and the manual reach the launcher as fixed texts; a manual
// that is nowhere, or a launcher that finds no application, is said.
TEST_F(CoreFixture, WebsiteAndManualAreShownOrTheUserIsTold)
{
    auto pCore = MakeCore();
    const std::string strWebsite = "https://www.harlun.com/velto?from=Velto";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(pCore->HandleCommand(100032, 0));
    EXPECT_TRUE(pCore->HandleCommand(100029, 0));
    EXPECT_EQ(Text(10038) + "\n", ::testing::internal::GetCapturedStdout()) << "no manual is installed here";
    EXPECT_EQ(std::vector<std::string>{strWebsite}, s_vLaunched);

    // Installed for this user, as the README's install command puts it.
    const juce::File manual = m_Home.getChildFile(".local/share/doc/Velto/Velto Manual.html");
    ASSERT_TRUE(manual.create());
    s_vLaunched.clear();
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100029, 0);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{manual.getFullPathName().toStdString()}, s_vLaunched);

    SetLaunchFunction(&RefuseLaunch);
    ::testing::internal::CaptureStdout();
    pCore->HandleCommand(100029, 0);
    pCore->HandleCommand(100032, 0);
    EXPECT_EQ(WithArgument(10037, manual.getFullPathName().toStdString()) + "\n" + WithArgument(10037, strWebsite) + "\n",
              ::testing::internal::GetCapturedStdout());
}
