// The product's panel on the real core: every widget at its place, the rule
// that shows one widget of a shared place, the meters on the engine's
// results, and screenshots of the panel in each mode checked by their pixels.
#include "PanelFixture.h"

#include "Velto/editor/PanelPlaces.h"
#include "Velto/process/ParameterIndex.h"
#include "qel/core/EditorQueue.h"
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELVUMeter.h"
#include "widgets/WidgetRig.h"

namespace
{
// A line's mode as the host sets it: the middle of its third of [0, 1].
float ModeValue(int iMode)
{
    return (static_cast<float>(iMode) + 0.5f) / 3.0f;
}
} // namespace

// Which widget a shared place shows, by the deciding parameter's value.
TEST(PanelPlaces, RuleShowsTheOnWidgetForDiatonicOrAnySyncStep)
{
    const PanelPlace* pMode = FindPanelPlace(LineParameterIndex(1, lp_mode));
    const PanelPlace* pSync = FindPanelPlace(LineParameterIndex(0, lp_tempoSync));
    const PanelPlace* pLfo = FindPanelPlace(pi_lfoTempoSync);
    ASSERT_TRUE(pMode && pSync && pLfo);
    EXPECT_EQ(nullptr, FindPanelPlace(pi_lfoRate));
    EXPECT_EQ(20028, pMode->iOnWidgetID);
    EXPECT_EQ(20026, pMode->iOffWidgetID);
    EXPECT_EQ(20019, pSync->iOnWidgetID);
    EXPECT_EQ(20012, pSync->iOffWidgetID);
    EXPECT_EQ(20010, pLfo->iOnWidgetID);
    EXPECT_EQ(20011, pLfo->iOffWidgetID);

    const struct
    {
        const PanelPlace* pPlace;
        float fValue;
        int cValues;
        bool bOn;
    } rgCases[] = {
        {pMode, 0.0f, 3, false},  {pMode, 0.5f, 3, false}, {pMode, 0.66f, 3, false},
        {pMode, 0.67f, 3, true},  {pMode, 1.0f, 3, true},  {pSync, 0.0f, 2, false},
        {pSync, 0.49f, 2, false}, {pSync, 0.5f, 2, true},  {pLfo, 0.5f, 2, true},
        {pLfo, 1.0f, 2, true},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(c.bOn, IsPanelPlaceOn(*c.pPlace, c.fValue, c.cValues))
            << c.pPlace->iRuleParameter << " at " << c.fValue;
    // The places are set in this order when an editor opens.
    std::vector<int> vOrder;
    for (const PanelPlace& place : g_rgPanelPlaces)
        vOrder.push_back(place.iRuleParameter);
    EXPECT_EQ((std::vector<int>{10, 15, 22, 27, 34, 39, 8}), vOrder);
}

// Every widget of the layout exists once, on the panel, at its place and
// natural size, stepped as the layout says; the four meters are linked in
// pairs and keep repainting.
TEST_F(PanelFixture, EveryWidgetSitsAtItsPlace)
{
    CQELEditor& editor = OpenEditor();
    EXPECT_EQ(712, editor.getWidth());
    EXPECT_EQ(572, editor.getHeight());
    auto* pPanel = Find<CQELContainer>(g_iPanelBackgroundWidget);
    ASSERT_NE(nullptr, pPanel);
    EXPECT_EQ(juce::Rectangle<int>(0, 20, 712, 532), pPanel->getBounds());
    EXPECT_EQ(g_iPanelBackgroundImage, pPanel->GetImage());

    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        auto* pWidget = Find<CQELWidget>(widget.iWidgetID);
        ASSERT_NE(nullptr, pWidget) << widget.iWidgetID;
        EXPECT_EQ(pPanel, pWidget->getParentComponent()) << widget.iWidgetID;
        EXPECT_EQ(widget.iParameter, pWidget->GetParameterIndex()) << widget.iWidgetID;
        const juce::Rectangle<int> expected(widget.iX, widget.iY, widget.kind == pwk_rotary ? 48 : 23,
                                            widget.kind == pwk_rotary ? 68 : 23);
        EXPECT_EQ(expected, pWidget->getBounds()) << widget.iWidgetID;
        if (widget.kind == pwk_rotary)
        {
            auto* pRotary = dynamic_cast<CQELRotary*>(pWidget);
            ASSERT_NE(nullptr, pRotary) << widget.iWidgetID;
            // A stepped knob shows the step a value falls in; a continuous one the value.
            const int cSteps = juce::jmax(widget.cSteps, 2);
            pRotary->SetValue(1.5f / static_cast<float>(cSteps));
            const float fShown = widget.cSteps > 0 ? 1.0f / static_cast<float>(widget.cSteps - 1)
                                                   : 1.5f / static_cast<float>(cSteps);
            EXPECT_FLOAT_EQ(fShown, pRotary->GetValue()) << widget.iWidgetID;
            pRotary->RefreshValue();
        }
        else
            EXPECT_NE(nullptr, dynamic_cast<CQELButton*>(pWidget)) << widget.iWidgetID;
    }

    for (size_t i = 0; i < std::size(g_rgPanelMeters); ++i)
    {
        const PanelMeter& meter = g_rgPanelMeters[i];
        auto* pMeter = Find<CQELVUMeter>(meter.iWidgetID);
        ASSERT_NE(nullptr, pMeter);
        EXPECT_EQ(pPanel, pMeter->getParentComponent());
        EXPECT_EQ(juce::Point<int>(meter.iX, meter.iY), pMeter->getPosition());
        auto* pPartner = Find<CQELVUMeter>(g_rgPanelMeters[i ^ 1].iWidgetID);
        EXPECT_EQ(std::vector<CQELVUMeter*>{pPartner}, pMeter->GetLinkedMeters());
    }
    // The meters' repeated redraws follow the editor base's own.
    std::vector<std::pair<int, int>> vQueued;
    for (const GuiEvent& event : DrainGuiEvents(*editor.GetGuiEventQueue()))
        vQueued.emplace_back(event.get, event.iWidgetID);
    ASSERT_GE(vQueued.size(), 4u);
    vQueued.erase(vQueued.begin(), vQueued.end() - 4);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{get_redrawRepeat, 20050},
                                                 {get_redrawRepeat, 20051},
                                                 {get_redrawRepeat, 20048},
                                                 {get_redrawRepeat, 20049}}),
              vQueued);
}

// The editor opens showing, at every shared place, the widget the program
// asks for; later changes, automation included, switch at the next dispatch.
TEST_F(PanelFixture, SharedPlacesFollowModeAndSync)
{
    Automate(LineParameterIndex(1, lp_mode), ModeValue(dm_diatonic));
    Automate(LineParameterIndex(0, lp_tempoSync), 0.0f);
    Automate(pi_lfoTempoSync, 0.5f);
    OpenEditor();
    for (const PanelPlace& place : g_rgPanelPlaces)
    {
        const bool bOn = IsPanelPlaceOn(place, m_pCore->GetParameterValue(place.iRuleParameter),
                                        m_pCore->GetValueCount(place.iRuleParameter));
        EXPECT_EQ(bOn, Find(place.iOnWidgetID)->isVisible()) << place.iRuleParameter;
        EXPECT_EQ(!bOn, Find(place.iOffWidgetID)->isVisible()) << place.iRuleParameter;
    }
    EXPECT_TRUE(Find(20028)->isVisible());
    EXPECT_FALSE(Find(20026)->isVisible());
    EXPECT_TRUE(Find(20010)->isVisible());
    EXPECT_TRUE(Find(20012)->isVisible());

    Automate(LineParameterIndex(0, lp_tempoSync), 1.0f);
    EXPECT_TRUE(Find(20012)->isVisible());
    Dispatch();
    EXPECT_FALSE(Find(20012)->isVisible());
    EXPECT_TRUE(Find(20019)->isVisible());

    Automate(LineParameterIndex(1, lp_mode), ModeValue(dm_recursive));
    Dispatch();
    EXPECT_FALSE(Find(20028)->isVisible());
    EXPECT_TRUE(Find(20026)->isVisible());
}

// A click on one input meter clears both input marks and leaves the output
// meters' marks.
TEST_F(PanelFixture, MeterClickClearsItsPairsOverloadOnly)
{
    OpenEditor();
    const float rgLoud[4] = {0.0f, 1.5f, 0.0f, 0.0f};
    for (const PanelMeter& meter : g_rgPanelMeters)
        Find<CQELVUMeter>(meter.iWidgetID)->ResultsFinished(4, rgLoud);
    auto* pInputLeft = Find<CQELVUMeter>(20048);
    pInputLeft->mouseDown(MouseAt(*pInputLeft, 2, 10));
    EXPECT_FALSE(Find<CQELVUMeter>(20048)->IsOverloaded());
    EXPECT_FALSE(Find<CQELVUMeter>(20049)->IsOverloaded());
    EXPECT_TRUE(Find<CQELVUMeter>(20050)->IsOverloaded());
    EXPECT_TRUE(Find<CQELVUMeter>(20051)->IsOverloaded());
}

// The editor's ticks repaint nothing while nothing plays; signal moves the
// meters, and once it stops they fall, come to rest and stop repainting.
TEST_F(PanelFixture, IdleTicksRepaintNothing)
{
    OpenEditor();
    RepaintCounter repaints(*m_pEditor);   // every widget's repaint reaches its editor
    juce::Timer& timer = *m_pEditor;
    const auto tick = [&](int cTicks) {
        for (int i = 0; i < cTicks; ++i)
            timer.timerCallback();
    };
    tick(20);
    EXPECT_EQ(repaints.GetCount(), 0);
    Run(0.7f, 20);
    tick(1);
    EXPECT_GT(repaints.GetCount(), 0);
    tick(80);
    const int cSettled = repaints.GetCount();
    tick(20);
    EXPECT_EQ(repaints.GetCount(), cSettled);
}

// A program change reaches the editor's queue as one overload reset per
// meter, in the order of their ids.
TEST_F(PanelFixture, ProgramChangeResetsEveryMetersOverload)
{
    CQELEditor& editor = OpenEditor();
    DrainGuiEvents(*editor.GetGuiEventQueue());
    m_pCore->SelectProgram(3);
    std::vector<int> vReset;
    for (const GuiEvent& event : DrainGuiEvents(*editor.GetGuiEventQueue()))
        if (event.get == get_resetVUOverload)
            vReset.push_back(event.iWidgetID);
    EXPECT_EQ((std::vector<int>{20048, 20049, 20050, 20051}), vReset);
}

// The whole editor painted at the factory defaults and with every line in
// each mode. A knob draws its frame over the background; a shared place
// shows exactly the widget its rule picks; a meter lights with signal.
TEST_F(PanelFixture, ScreenshotsShowTheRightWidgets)
{
    const juce::Image background = EditorBackground();
    OpenEditor();
    const juce::Image factory = Snapshot();
    WriteScreenshot(factory, "panel-factory");
    // Every visible knob's frame covers the background.
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.kind == pwk_rotary && Find(widget.iWidgetID)->isVisible())
        {
            const juce::Rectangle<int> frame(EditorPosition(widget), EditorPosition(widget) + juce::Point<int>(48, 48));
            EXPECT_GT(CountDifferences(factory, background, frame, 8), 48 * 48 / 4) << widget.iWidgetID;
        }

    const char* const rgszModes[3] = {"chromatic", "recursive", "diatonic"};
    juce::Image rgModeShots[3];
    for (int iMode = 0; iMode < 3; ++iMode)
    {
        CloseEditor();
        for (int iLine = 0; iLine < kcLines; ++iLine)
            Automate(LineParameterIndex(iLine, lp_mode), ModeValue(iMode));
        OpenEditor();
        rgModeShots[iMode] = Snapshot();
        WriteScreenshot(rgModeShots[iMode], juce::String("panel-") + rgszModes[iMode]);
        // The place of each line's transpose or interval knob holds only the
        // shown knob: the panel there equals that knob drawn over the background.
        for (int iLine = 0; iLine < kcLines; ++iLine)
        {
            const int iShown = iMode == dm_diatonic ? lp_interval : lp_transpose;
            const int iHidden = iMode == dm_diatonic ? lp_transpose : lp_interval;
            const PanelWidget& shown = PanelWidgetOf(LineParameterIndex(iLine, iShown));
            const PanelWidget& hidden = PanelWidgetOf(LineParameterIndex(iLine, iHidden));
            EXPECT_FALSE(Find(hidden.iWidgetID)->isVisible());
            auto* pShown = Find(shown.iWidgetID);
            juce::Image expected = background.createCopy();
            {
                juce::Graphics g(expected);
                g.setOrigin(EditorPosition(shown));
                pShown->paintEntireComponent(g, true);
            }
            const juce::Rectangle<int> place(EditorPosition(shown), EditorPosition(shown) + juce::Point<int>(48, 68));
            EXPECT_EQ(0, CountDifferences(rgModeShots[iMode], expected, place, 2))
                << rgszModes[iMode] << " line " << iLine;
        }
    }
    // The modes differ at the line's transpose or interval place.
    const PanelWidget& firstPlace = PanelWidgetOf(LineParameterIndex(0, lp_transpose));
    const juce::Rectangle<int> place(EditorPosition(firstPlace), EditorPosition(firstPlace) + juce::Point<int>(48, 68));
    EXPECT_GT(CountDifferences(rgModeShots[0], rgModeShots[2], place), 0);

    // Signal through the engine lights both output meters.
    const PanelMeter& outLeft = g_rgPanelMeters[0];
    const juce::Rectangle<int> meterArea = Find(outLeft.iWidgetID)->getBounds().translated(0, g_iPanelBackgroundY);
    Run(0.0f, 4);
    Dispatch();
    const juce::Image silent = Snapshot();
    Run(0.7f, 20);
    Dispatch();   // the editor's tick moves the meters
    const juce::Image loud = Snapshot();
    WriteScreenshot(loud, "panel-signal");
    EXPECT_GT(CountDifferences(silent, loud, meterArea, 16), 20);
    EXPECT_GT(Find<CQELVUMeter>(outLeft.iWidgetID)->GetLevel(), 0.1f);
}
