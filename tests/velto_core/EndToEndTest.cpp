// The product's editor driven as a user drives it, through the real core to
// the engine and the host: knob drags, the program menu, bank files and MIDI
// learn; and the commands' failure paths, which report and change nothing.
#include "PanelFixture.h"

#include "Velto/process/ParameterIndex.h"
#include "qel/core/qel_types.h"
#include "qel/log/qel_filechooser.h"
#include "qel/log/qel_language.h"
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELCommand.h"
#include "support/ScriptedModal.h"
#include "widgets/WidgetRig.h"

namespace
{
// What the host hears of parameter changes.
class CHostLog : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int iIndex, float fValue) override
    {
        m_vChanges.emplace_back(iIndex, fValue);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int iIndex) override
    {
        m_vGestures.push_back(iIndex);
    }

    std::vector<std::pair<int, float>> m_vChanges;
    std::vector<int> m_vGestures;
};

// The chooser's answer to the next file dialog.
juce::File g_Answer;
bool g_bChoose = true;
int g_cDialogs = 0;

bool ScriptedChooser(const juce::String&, const juce::File&, const juce::String&, bool, juce::File& chosen)
{
    ++g_cDialogs;
    chosen = g_Answer;
    return g_bChoose;
}

class EndToEnd : public PanelFixture
{
protected:
    EndToEnd()
    {
        SetFileChooserFunction(&ScriptedChooser);
        g_Answer = juce::File();
        g_bChoose = true;
        g_cDialogs = 0;
    }
    ~EndToEnd() override
    {
        SetFileChooserFunction(nullptr);
    }

    // Each panel widget shows its parameter's value as the core holds it.
    void ExpectWidgetsShowTheCore()
    {
        for (const PanelWidget& widget : g_rgPanelWidgets)
        {
            const float fCore = m_pCore->GetParameterValue(widget.iParameter);
            if (auto* pRotary = Find<CQELRotary>(widget.iWidgetID))
            {
                if (widget.cSteps > 0)
                {
                    EXPECT_EQ(NormalisedToStep(fCore, 0, widget.cSteps - 1),
                              NormalisedToStep(pRotary->GetValue(), 0, widget.cSteps - 1))
                        << widget.iWidgetID;
                }
                else
                {
                    EXPECT_FLOAT_EQ(fCore, pRotary->GetValue()) << widget.iWidgetID;
                }
            }
            else if (auto* pButton = Find<CQELButton>(widget.iWidgetID))
            {
                EXPECT_EQ(fCore >= 0.5f, pButton->IsOn()) << widget.iWidgetID;
            }
            else
            {
                ADD_FAILURE() << "no widget " << widget.iWidgetID;
            }
        }
    }

    std::vector<float> ParameterValues()
    {
        std::vector<float> v;
        for (int i = 0; i < kcParameters; ++i)
            v.push_back(m_pCore->GetParameterValue(i));
        return v;
    }

    juce::MemoryBlock State()
    {
        juce::MemoryBlock state;
        m_pCore->getStateInformation(state);
        return state;
    }

    // Menus a test answers through m_Menu.
    CScriptedModal m_Modal;
};
} // namespace

// Dragging the master knob to its bottom: the parameter follows, the host
// hears a gesture and the change, and the engine's output falls silent.
TEST_F(EndToEnd, KnobDragReachesParameterHostAndEngine)
{
    OpenEditor();
    CHostLog host;
    m_pCore->addListener(&host);
    const float fBefore = std::abs(Run(0.5f, 40));
    ASSERT_GT(fBefore, 0.01f);

    auto* pKnob = Find<CQELRotary>(PanelWidgetOf(pi_masterVolume).iWidgetID);
    pKnob->mouseDown(MouseAt(*pKnob, 24, 20));
    pKnob->mouseDrag(MouseAt(*pKnob, 24, 420));
    pKnob->mouseUp(MouseAt(*pKnob, 24, 420));
    m_pCore->removeListener(&host);

    EXPECT_FLOAT_EQ(0.0f, m_pCore->GetParameterValue(pi_masterVolume));
    EXPECT_EQ(std::vector<int>{pi_masterVolume}, host.m_vGestures);
    ASSERT_FALSE(host.m_vChanges.empty());
    EXPECT_EQ(pi_masterVolume, host.m_vChanges.back().first);
    EXPECT_FLOAT_EQ(0.0f, host.m_vChanges.back().second);
    Dispatch();
    EXPECT_FLOAT_EQ(0.0f, pKnob->GetValue());
    EXPECT_LT(std::abs(Run(0.5f, 40)), fBefore * 0.01f);
}

// A program chosen from the toolbar's program menu becomes current, and
// every panel widget shows its new values after the next dispatch.
TEST_F(EndToEnd, ProgramFromTheMenuChangesEveryWidget)
{
    OpenEditor();
    const std::vector<float> vBefore = ParameterValues();
    juce::StringArray items;
    m_Modal.m_Menu = [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.add(it.getItem().text);
        return 6;
    };
    auto* pListButton = Find<CQELCommand>(100009);
    ASSERT_NE(nullptr, pListButton);
    pListButton->mouseDown(MouseAt(*pListButton, 2, 2));
    pListButton->mouseUp(MouseAt(*pListButton, 2, 2));
    RunPostedMessages();
    EXPECT_EQ(24, items.size());
    EXPECT_EQ(5, m_pCore->getCurrentProgram());
    EXPECT_NE(vBefore, ParameterValues());
    Dispatch();
    ExpectWidgetsShowTheCore();
}

// A bank saved, replaced by a new bank and opened again gives the same
// bytes when saved again, and the same state; the panel follows both.
TEST_F(EndToEnd, SavedBankOpensToTheSameBytes)
{
    OpenEditor();
    m_pCore->SelectProgram(2);
    const juce::MemoryBlock stateBefore = State();
    const juce::File first = m_Home.getChildFile("first.xml");
    const juce::File second = m_Home.getChildFile("second.xml");
    g_Answer = first;
    m_pCore->HandleCommand(100011, 0);

    m_pCore->HandleCommand(100014, 0);
    EXPECT_EQ(0, m_pCore->getCurrentProgram());
    Dispatch();
    ExpectWidgetsShowTheCore();

    m_pCore->HandleCommand(100010, 0);
    g_Answer = second;
    m_pCore->HandleCommand(100011, 0);
    EXPECT_EQ(3, g_cDialogs);
    juce::MemoryBlock firstBytes, secondBytes;
    ASSERT_TRUE(first.loadFileAsData(firstBytes));
    ASSERT_TRUE(second.loadFileAsData(secondBytes));
    EXPECT_GT(firstBytes.getSize(), 1000u);
    EXPECT_EQ(firstBytes, secondBytes);
    EXPECT_EQ(stateBefore, State());
    Dispatch();
    ExpectWidgetsShowTheCore();
    EXPECT_TRUE(s_vShown.empty());
}

// The Store To button with no slot opens the editor's menu; its third entry
// copies the edited sound with its name into slot 3, which becomes current.
TEST_F(EndToEnd, StoreToMenuCopiesTheEditedSoundIntoTheChosenSlot)
{
    OpenEditor();
    m_pCore->SelectProgram(0);
    char szName[24] = {};
    m_pCore->GetProgramName(0, szName);
    Automate(pi_dryVolume, 0.125f);
    int cItems = 0;
    m_Modal.m_Menu = [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            ++cItems;
        return 3;
    };
    EXPECT_TRUE(m_pCore->HandleCommand(100004, 0));
    RunPostedMessages();
    EXPECT_EQ(24, cItems);
    EXPECT_EQ(2, m_pCore->getCurrentProgram());
    char szStored[24] = {};
    m_pCore->GetProgramName(2, szStored);
    EXPECT_STREQ(szName, szStored);
    EXPECT_FALSE(m_pCore->IsCurrentProgramModified());
    EXPECT_FLOAT_EQ(0.125f, m_pCore->GetParameterValue(pi_dryVolume));
    m_pCore->SelectProgram(0);
    m_pCore->SelectProgram(2);
    EXPECT_FLOAT_EQ(0.125f, m_pCore->GetParameterValue(pi_dryVolume));
}

// The toolbar's compare button swaps the edited sound with the stored one
// and back; the knob follows each swap. The audio set-up button is the
// standalone window's: a plug-in's core takes it and does nothing.
TEST_F(EndToEnd, CompareSwapsStoredAndEditedSoundAndAudioSetupIsTaken)
{
    OpenEditor();
    m_pCore->SelectProgram(1);
    const float fStored = m_pCore->GetParameterValue(pi_inputGain);
    const float fEdited = fStored > 0.5f ? 0.25f : 0.75f;
    Automate(pi_inputGain, fEdited);
    auto* pCompare = Find<CQELCommand>(100033);
    ASSERT_NE(nullptr, pCompare);
    auto* pKnob = Find<CQELRotary>(PanelWidgetOf(pi_inputGain).iWidgetID);
    for (const float fShown : {fStored, fEdited})
    {
        pCompare->mouseDown(MouseAt(*pCompare, 2, 2));
        pCompare->mouseUp(MouseAt(*pCompare, 2, 2));
        EXPECT_FLOAT_EQ(fShown, m_pCore->GetParameterValue(pi_inputGain));
        Dispatch();
        EXPECT_FLOAT_EQ(fShown, pKnob->GetValue());
    }

    const juce::MemoryBlock state = State();
    EXPECT_TRUE(m_pCore->HandleCommand(100019, 0));
    EXPECT_EQ(state, State());
}

// Learn on, touch a knob, move a controller: the controller is the knob's
// from then on, also after learning ends, and moves the knob.
TEST_F(EndToEnd, MidiLearnMapsAControllerThatMovesAKnob)
{
    OpenEditor();
    m_pCore->prepareToPlay(kdRate, kcBlock);
    const int iParameter = LineParameterIndex(0, lp_feedback);
    auto* pKnob = Find<CQELRotary>(PanelWidgetOf(iParameter).iWidgetID);
    m_pCore->HandleCommand(100017, 0);
    pKnob->mouseDown(MouseAt(*pKnob, 24, 20));
    pKnob->mouseUp(MouseAt(*pKnob, 24, 20));

    auto sendController = [&](int iValue) {
        juce::AudioBuffer<float> buffer(2, kcBlock);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, iValue), 0);
        Process(*m_pCore, buffer, midi);
    };
    sendController(127);
    EXPECT_EQ(21, m_pCore->GetParameterController(iParameter));
    m_pCore->HandleCommand(100018, 0);

    sendController(0);
    EXPECT_FLOAT_EQ(0.0f, m_pCore->GetParameterValue(iParameter));
    Dispatch();
    EXPECT_FLOAT_EQ(0.0f, pKnob->GetValue());
    sendController(127);
    Dispatch();
    EXPECT_FLOAT_EQ(1.0f, pKnob->GetValue());
}

// Commands that cannot do their work say why (or, at the ends of the bank
// and when cancelled, nothing) and leave the programs, the files and the
// recent files as they were.
TEST_F(EndToEnd, CommandFailuresReportAndChangeNothing)
{
    OpenEditor();
    const juce::File existing = m_Home.getChildFile("kept.xml");
    existing.replaceWithText("<Bank/>");
    const juce::File missing = m_Home.getChildFile("gone").getChildFile("missing.xml");
    const juce::File notXml = m_Home.getChildFile("notxml.xml");
    notXml.replaceWithText("no markup here");
    const juce::File otherXml = m_Home.getChildFile("other.xml");
    otherXml.replaceWithText("<foo bar=\"1\"/>");
    m_pCore->AddRecentFile(missing, false);

    std::string strMissing = GetLanguageString(10009);
    strMissing.replace(strMissing.find("@@"), 2, "missing.xml");
    const struct
    {
        const char* szName;
        int iProgram;
        int iCommand;
        int iArgument;
        juce::File answer;
        bool bChoose;
        std::string strReport;
    } rgCases[] = {
        {"next at the last program", 23, 100006, 0, {}, true, ""},
        {"previous at the first", 0, 100005, 0, {}, true, ""},
        {"open cancelled", 4, 100010, 0, existing, false, ""},
        {"save program cancelled", 4, 100012, 0, existing, false, ""},
        {"save bank cancelled", 4, 100011, 0, existing, false, ""},
        {"open a file that is gone", 4, 100010, 0, missing, true, strMissing},
        {"recent file that is gone", 4, 100013, 0, {}, true, strMissing},
        {"open text that is not XML", 4, 100010, 0, notXml, true, GetLanguageString(10007)},
        {"open XML that is neither a program nor a bank", 4, 100010, 0, otherXml, true, GetLanguageString(10007)},
        {"save program where no file can be", 4, 100012, 0, m_Home.getChildFile("kept.xml").getChildFile("x.xml"),
         true, GetLanguageString(10010)},
        {"save bank where no file can be", 4, 100011, 0, m_Home.getChildFile("kept.xml").getChildFile("x.xml"), true,
         GetLanguageString(10010)},
    };
    for (const auto& c : rgCases)
    {
        m_pCore->SelectProgram(c.iProgram);
        const juce::MemoryBlock stateBefore = State();
        const juce::StringArray recentBefore = m_pCore->GetRecentFiles().getAllFilenames();
        g_Answer = c.answer;
        g_bChoose = c.bChoose;
        s_vShown.clear();
        EXPECT_TRUE(m_pCore->HandleCommand(c.iCommand, c.iArgument)) << c.szName;
        // With the editor open, a report is a message box.
        EXPECT_EQ(c.strReport.empty() ? std::vector<std::string>() : std::vector<std::string>{c.strReport}, s_vShown)
            << c.szName;
        EXPECT_EQ(c.iProgram, m_pCore->getCurrentProgram()) << c.szName;
        EXPECT_EQ(stateBefore, State()) << c.szName;
        EXPECT_EQ(recentBefore, m_pCore->GetRecentFiles().getAllFilenames()) << c.szName;
        EXPECT_EQ(juce::String("<Bank/>"), existing.loadFileAsString()) << c.szName;
    }
}
