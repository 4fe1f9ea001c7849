// The parameter widgets, a command button and the meters on the real plug-in
// core: every edit reaches the core's parameters, and what the widgets show
// comes from the core's texts, describer, defaults and MIDI learn.
#include "qel/guievent/CGuiEventListener.h"
#include "qel/widget/CQELCombo.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/CWidgetManager.h"

#include "qel/core/CoreFixture.h"
#include "qel/TestProduct.h"
#include "support/ScriptedModal.h"
#include "widgets/WidgetRig.h"

#include <gtest/gtest.h>

namespace
{
class WidgetsOnTheCore : public CoreFixture
{
protected:
    WidgetsOnTheCore()
    {
        m_pCore = MakeCore();
        m_Root.SetWidgetID(100000);
        m_Root.setBounds(0, 0, 300, 300);
        m_Widgets.AddWidget(&m_Root, 0, 0, 0, 300, 300, true);
        m_Bindings.Init(&m_Widgets, nullptr);
    }
    ~WidgetsOnTheCore() override { m_Root.deleteAllChildren(); }

    // Creates, places, binds and attaches a widget as the editor does.
    template <typename T>
    T* Create(int iWidgetID, int iParameter)
    {
        auto* pWidget = new T;
        pWidget->SetWidgetID(iWidgetID);
        pWidget->SetImageManager(m_pImages.get());
        m_Widgets.AddWidget(pWidget, 100000, 0, 0, 0, 0, true);
        if (iParameter != 9999)
            m_Bindings.AddListener(iParameter, iWidgetID);
        CQELCore* pCore = m_pCore.get();
        pWidget->SetInterfaces(pCore, pCore, pCore, pCore, pCore, pCore, pCore);
        pWidget->RefreshValue();
        return pWidget;
    }

    std::unique_ptr<CImageManager> m_pImages = MakeTestImageManager();
    std::unique_ptr<CQELCore> m_pCore;
    CQELContainer m_Root;
    CWidgetManager m_Widgets;
    CGuiEventListener m_Bindings;
};
} // namespace

TEST_F(WidgetsOnTheCore, KnobDragsWheelsAndResetsTheCoresParameter)
{
    CQELCore& core = *m_pCore;
    core.SetParameterNotifyingHost(tp_mix, 0.25f);
    auto* pKnob = Create<CQELRotary>(20, tp_mix);
    EXPECT_FLOAT_EQ(pKnob->GetValue(), 0.25f);

    pKnob->mouseDown(MouseAt(*pKnob, 10, 100));
    pKnob->mouseDrag(MouseAt(*pKnob, 10, 60));
    pKnob->mouseUp(MouseAt(*pKnob, 10, 60));
    EXPECT_FLOAT_EQ(core.GetParameterValue(tp_mix), 0.55f);

    // The core's report of the change, as the editor forwards it.
    m_Bindings.ParameterChanged(tp_mix, core.GetParameterValue(tp_mix));
    pKnob->mouseWheelMove(MouseAt(*pKnob, 10, 10), Wheel(0.0f, -kLinuxWheelNotch));
    EXPECT_FLOAT_EQ(core.GetParameterValue(tp_mix), 0.55f - 0.05859375f);

    pKnob->mouseDown(MouseAt(*pKnob, 10, 10, kCtrl));
    pKnob->mouseUp(MouseAt(*pKnob, 10, 10, kCtrl));
    EXPECT_FLOAT_EQ(core.GetParameterValue(tp_mix), core.GetParameterDefault(tp_mix));
}

TEST_F(WidgetsOnTheCore, KnobCaptionIsTheCoresTextOrTheLearnedController)
{
    CQELCore& core = *m_pCore;
    auto* pKnob = Create<CQELRotary>(20, tp_mode);
    char szText[16] = {};
    core.GetParameterText(tp_mode, szText);
    ASSERT_NE(szText[0], 0);
    auto image = PaintWidget(*pKnob);
    // The caption is centred: find where it starts and compare its first glyph.
    int iStart = 0;
    while (iStart < 48 && !DecodePixel(image, iStart, 53).bDrawn)
        ++iStart;
    ASSERT_LT(iStart, 48);
    const auto first = DecodePixel(image, iStart, 53);
    EXPECT_EQ(first.iTag, tag_controlFont);
    EXPECT_EQ(first.x, (szText[0] & 15) * 16);
    EXPECT_EQ(first.y, szText[0] & 0xf0);

    core.StartMidiLearn();
    ASSERT_TRUE(core.IsMidiLearnActive());
    pKnob->mouseDown(MouseAt(*pKnob, 10, 10));
    pKnob->mouseUp(MouseAt(*pKnob, 10, 10));
    image = PaintWidget(*pKnob);
    // No controller yet: "-" centred from x 20 on the learn sheet.
    const auto dash = DecodePixel(image, 20, 53);
    EXPECT_EQ(dash.iTag, tag_midiFont);
    EXPECT_EQ(dash.x, ('-' & 15) * 16);
    core.StopMidiLearn();
}

TEST_F(WidgetsOnTheCore, ChoiceListsTheCoresValuesAndShowsTheAdjustedText)
{
    CQELCore& core = *m_pCore;
    auto* pCombo = Create<CQELCombo>(21, tp_mode);
    std::vector<std::string> items;
    {
        CScriptedModal script;
        script.m_Menu = [&items](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                items.push_back(it.getItem().text.toStdString());
            return 3;
        };
        pCombo->mouseDown(MouseAt(*pCombo, 5, 5));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Chromatic", "Recursive", "Diatonic"}));
    EXPECT_FLOAT_EQ(core.GetParameterValue(tp_mode), 1.0f);
    EXPECT_EQ(pCombo->GetSelected(), 2);

    // The face shows the product's shorter display text "Dia": after "D"
    // (6) and "i" (2) the third cell is "a", where "Diatonic" would show "t".
    const auto image = PaintWidget(*pCombo);
    const auto third = DecodePixel(image, 3 + 6 + 2 + 5, 1);
    EXPECT_EQ(third.iTag, tag_controlFont);
    EXPECT_EQ(third.x, ('a' & 15) * 16 + 5);
    EXPECT_EQ(third.y, 'a' & 0xf0);
}

TEST_F(WidgetsOnTheCore, CommandButtonReachesTheProcessAndMetersAskTheEngine)
{
    CQELCore& core = *m_pCore;
    auto* pButton = Create<CQELCommand>(4242, 9999);
    pButton->mouseDown(MouseAt(*pButton, 1, 1));
    pButton->mouseUp(MouseAt(*pButton, 1, 1));
    const auto calls = core.GetProcess().CallsOf("HandleCommand");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().iFirst, 4242);

    // The test product has no results modules: attaching fails and the
    // level stays at rest.
    auto* pMeter = Create<CQELVUMeter>(20048, 9999);
    EXPECT_FALSE(pMeter->AttachResults(3, 10088));
    pMeter->RepeatedRedraw();
    PaintWidget(*pMeter);
    EXPECT_FLOAT_EQ(pMeter->GetLevel(), 0.0f);
}
