// The toggle button and the choice widget.
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELCombo.h"
#include "support/ScriptedModal.h"

#include "KnobRig.h"

#include <cmath>
#include <limits>

namespace
{
using ButtonRig = BoundWidgetRig<CQELButton>;
using ComboRig = BoundWidgetRig<CQELCombo>;
using Calls = std::vector<std::string>;

// The press is always at (5, 5), and where the release lands decides whether the button flips. The
// same modifiers are used for both events.
void Click(ButtonRig& rig, float x, float y, juce::ModifierKeys mods = {})
{
    rig.pWidget->mouseDown(rig.At(5, 5, mods));
    rig.pWidget->mouseUp(rig.At(x, y, mods));
}

// Answers the menus of one test and records the last one.
class ScriptedMenu
{
public:
    // Installs a menu callback on the owned scripted modal. Each menu shown appends its (id, text)
    // items, stores the minimum width and the item that must stay visible, then returns answer()
    // as the chosen id. An answer of 0 is treated as a dismissed menu.
    explicit ScriptedMenu(std::function<int()> answer)
    {
        m_Modal.m_Menu = [this, answer](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                m_vItems.push_back({it.getItem().itemID, it.getItem().text.toStdString()});
            m_iMinimumWidth = options.getMinimumWidth();
            m_iVisibleItem = options.getItemThatMustBeVisible();
            return answer();
        };
    }
    std::vector<std::pair<int, std::string>> m_vItems;
    // The -1 defaults mean no menu has been shown yet.
    int m_iMinimumWidth = -1;
    int m_iVisibleItem = -1;

private:
    CScriptedModal m_Modal;
};
} // namespace

TEST(Button, ValueAtOrAboveOneHalfIsOn)
{
    const struct
    {
        float fValue;
        bool bOn;
    } cases[] = {{0.5f, true},    {0.4999f, false}, {1.0f, true}, {0.0f, false},
                 {-1.0f, false},  {2.0f, true},     {std::numeric_limits<float>::quiet_NaN(), false}};
    CQELButton button;
    // The threshold is 0.5 inclusive. NaN fails every comparison, so it reads as off.
    for (const auto& c : cases)
    {
        button.SetValue(c.fValue);
        EXPECT_EQ(button.IsOn(), c.bOn) << c.fValue;
    }
}

TEST(Button, ClickFlipsOnReleaseInsideAndSendsTheStateEitherWay)
{
    const struct
    {
        float x, y;
        bool bFlips;
    } cases[] = {{11, 11, true}, {23, 23, true}, {0, 0, true}, {24, 5, false}, {5, -1, false}};
    // (0, 0) through (23, 23) fall inside the face, while x 24 and y -1 lie just outside it. A
    // release there still sends a full gesture, carrying the unchanged state 0.
    for (const auto& c : cases)
    {
        ButtonRig rig;
        rig.Attach(0.0f);
        Click(rig, c.x, c.y);
        EXPECT_EQ(rig.pWidget->IsOn(), c.bFlips) << c.x << ", " << c.y;
        EXPECT_EQ(rig.core.Calls(), (Calls{"Begin 3", "Target 3", c.bFlips ? "Set 3 1" : "Set 3 0", "End 3"}))
            << c.x << ", " << c.y;
    }
}

TEST(Button, ResetClickSetsTheDefaultWithoutFlipping)
{
    ButtonRig rig;
    // Ctrl-click sends this default of 1 instead of flipping the current state.
    rig.core.m_Defaults[ButtonRig::kParameter] = 1.0f;
    rig.Attach(0.0f);
    Click(rig, 5, 5, kCtrl);
    EXPECT_EQ(rig.core.Calls(), (Calls{"Begin 3", "Target 3", "Set 3 1", "End 3"}));
    EXPECT_TRUE(rig.pWidget->IsOn());   // through the echo, not the click
}

TEST(Button, WhileLearningAClickOnlyNamesTheTargetAndTheFaceShowsTheController)
{
    ButtonRig rig;
    // In learn mode with controller 7, each click only names parameter 3 as the target. No gesture
    // or value is sent, so the button stays on.
    rig.core.m_bMidiLearnActive = true;
    rig.core.m_Controllers[ButtonRig::kParameter] = 7;
    rig.Attach(1.0f);
    Click(rig, 5, 5);
    Click(rig, 5, 5, kCtrl);
    EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Target 3"}));
    EXPECT_TRUE(rig.pWidget->IsOn());

    const auto image = PaintWidget(*rig.pWidget);
    // Pixel (0, 0) lies outside the learn box and keeps the plain on face.
    EXPECT_EQ(DecodePixel(image, 0, 0), (SourcePixel{true, tag_toggleOn, 0, 0}));
    // "7" centred in the 22-pixel box at y 5 over the darkened face.
    EXPECT_EQ(DecodePixel(image, 7, 5), GlyphCell(tag_midiFont, '7'));
    // Inside the learn box the face is dimmed to a fifth (green 60 -> 12).
    EXPECT_LE(image.getPixelAt(1, 1).getGreen(), 13);
    // The 11 to 13 range allows for rounding around 60 / 5 = 12.
    EXPECT_GE(image.getPixelAt(1, 1).getGreen(), 11);
}

TEST(Button, FaceShowsPressedOnAndOff)
{
    ButtonRig rig;
    rig.Attach(0.0f);
    // The same corner pixel shows off before the press, pressed while the button is held, and on
    // after release.
    EXPECT_EQ(DecodePixel(PaintWidget(*rig.pWidget), 22, 22).iTag, tag_toggleOff);
    rig.pWidget->mouseDown(rig.At(5, 5));
    EXPECT_EQ(DecodePixel(PaintWidget(*rig.pWidget), 22, 22).iTag, tag_togglePressed);
    rig.pWidget->mouseUp(rig.At(5, 5));
    EXPECT_EQ(DecodePixel(PaintWidget(*rig.pWidget), 22, 22), (SourcePixel{true, tag_toggleOn, 22, 22}));
}

TEST(Combo, WheelStepsThroughTheValuesAndAlwaysSends)
{
    const struct
    {
        int iStart;
        float fDeltaY;
        bool bFine;
        int iExpected;
        const char* szSent;
    } cases[] = {
        {1, -kLinuxWheelNotch, false, 2, "Set 3 0.666666687"},
        {1, kLinuxWheelNotch, false, 0, "Set 3 0"},
        {0, kLinuxWheelNotch, false, 0, "Set 3 0"},
        {3, -kLinuxWheelNotch, false, 3, "Set 3 1"},
        {1, 0.0f, false, 0, "Set 3 0"},
        // Shift takes the sideways axis, which Linux reports through the vertical one.
        {1, -kLinuxWheelNotch, true, 2, "Set 3 0.666666687"},
    };
    for (const auto& c : cases)
    {
        // Four choices map indexes 0 to 3 onto 0, 1/3, 2/3 and 1, so Attach(i / 3) selects index
        // i. A downward notch (negative deltaY) moves one index up, an upward notch moves one
        // down, and both stop at the ends while still sending a gesture.
        ComboRig rig;
        rig.core.m_Choices[ComboRig::kParameter] = {"A", "B", "C", "D"};
        rig.Attach(static_cast<float>(c.iStart) / 3.0f);
        ASSERT_EQ(rig.pWidget->GetSelected(), c.iStart);
        rig.pWidget->mouseWheelMove(rig.At(5, 5, c.bFine ? kShift : juce::ModifierKeys()), Wheel(0.0f, c.fDeltaY));
        EXPECT_EQ(rig.pWidget->GetSelected(), c.iExpected) << c.iStart << " " << c.fDeltaY;
        // The combo names its target before opening the gesture, unlike the button, which opens it
        // first.
        EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", c.szSent, "End 3"})) << c.iStart << " " << c.fDeltaY;
    }
}

TEST(Combo, MenuListsThePlainValuesAndSendsTheChoice)
{
    ComboRig rig;
    rig.core.m_Choices[ComboRig::kParameter] = {"Up", "Down", "Both"};
    rig.Attach(0.5f);
    // Menu ids are index + 1, so answer 3 picks "Both" at index 2, sent as 2 / (3 - 1) = 1.
    // Attaching at 0.5 selects index 1, which is why item 2 must stay visible. The minimum width
    // of 67 matches the face width.
    ScriptedMenu menu([] { return 3; });
    rig.pWidget->mouseDown(rig.At(5, 5));
    EXPECT_EQ(menu.m_vItems, (std::vector<std::pair<int, std::string>>{{1, "Up"}, {2, "Down"}, {3, "Both"}}));
    EXPECT_EQ(menu.m_iMinimumWidth, 67);
    EXPECT_EQ(menu.m_iVisibleItem, 2);
    EXPECT_EQ(rig.pWidget->GetSelected(), 2);
    EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "Set 3 1", "End 3"}));

    // The face shows the display text of the choice at (3, 1).
    const auto image = PaintWidget(*rig.pWidget);
    EXPECT_EQ(DecodePixel(image, 0, 0), (SourcePixel{true, tag_comboBack, 0, 0}));
    EXPECT_EQ(DecodePixel(image, 3, 1), GlyphCell(tag_controlFont, '>'));
}

TEST(Combo, DismissedMenuOrDeletedWidgetSendsNothingButClosesTheGesture)
{
    {
        ComboRig rig;
        rig.core.m_Choices[ComboRig::kParameter] = {"Up", "Down"};
        rig.Attach(0.0f);
        // An answer of 0 sends no value, but the gesture is still ended.
        ScriptedMenu menu([] { return 0; });
        rig.pWidget->mouseDown(rig.At(5, 5));
        EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "End 3"}));
    }
    {
        ComboRig rig;
        rig.core.m_Choices[ComboRig::kParameter] = {"Up", "Down"};
        rig.Attach(0.0f);
        // The safe pointer becomes null once the widget is deleted inside the menu callback. This
        // proves the widget is gone before the choice returns, and the choice is then dropped
        // while End is still sent.
        const juce::Component::SafePointer<CQELCombo> combo(rig.pWidget);
        ScriptedMenu menu([&rig] {
            rig.root.deleteAllChildren();   // the editor closes while the menu is open
            return 2;
        });
        rig.pWidget->mouseDown(rig.At(5, 5));
        EXPECT_EQ(combo.getComponent(), nullptr);
        EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "End 3"}));
    }
}

TEST(Combo, DegenerateValueCountsSendNoNaN)
{
    const struct
    {
        std::vector<std::string> choices;
        Calls wheelCalls;
    } cases[] = {
        {{"Only"}, {"Target 3", "Begin 3", "Set 3 0", "End 3"}},
        {{}, {"Target 3", "Begin 3", "End 3"}},
    };
    for (const auto& c : cases)
    {
        ComboRig rig;
        if (!c.choices.empty())
            rig.core.m_Choices[ComboRig::kParameter] = c.choices;
        // With fewer than two choices, 0.7 still resolves to index 0.
        rig.Attach(0.7f);
        EXPECT_EQ(rig.pWidget->GetSelected(), 0);
        rig.pWidget->mouseWheelMove(rig.At(5, 5), Wheel(0.0f, -kLinuxWheelNotch));
        EXPECT_EQ(rig.pWidget->GetSelected(), 0);
        EXPECT_EQ(rig.core.Calls(), c.wheelCalls) << c.choices.size();

        // A runner answering an item the menu does not have changes nothing.
        rig.core.ClearCalls();
        // Item 5 does not exist in either menu, so only the gesture brackets are recorded.
        ScriptedMenu menu([] { return 5; });
        rig.pWidget->mouseDown(rig.At(5, 5));
        EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "End 3"}));
        for (float fSent : rig.core.SentValues())
            EXPECT_FALSE(std::isnan(fSent));
    }
}

TEST(Combo, ResetAndLearning)
{
    ComboRig rig;
    rig.core.m_Choices[ComboRig::kParameter] = {"A", "B", "C"};
    rig.core.m_Defaults[ComboRig::kParameter] = 0.5f;
    rig.Attach(0.0f);
    ScriptedMenu menu([] { return 1; });
    // Alt-click sends the default of 0.5 and never opens the menu, as the empty item list shows.
    rig.pWidget->mouseDown(rig.At(5, 5, kAlt));
    EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "Set 3 0.5", "End 3"}));
    EXPECT_TRUE(menu.m_vItems.empty());

    rig.core.ClearCalls();
    rig.core.m_bMidiLearnActive = true;
    rig.core.m_Controllers[ComboRig::kParameter] = 7;
    // While learning, a press opens and closes a gesture without a menu or a value. The face then
    // shows the controller label instead of the choice.
    rig.pWidget->mouseDown(rig.At(5, 5));
    EXPECT_EQ(rig.core.Calls(), (Calls{"Target 3", "Begin 3", "End 3"}));
    EXPECT_TRUE(menu.m_vItems.empty());
    // "CC 7" centred in the 67-pixel box at y 1.
    const auto image = PaintWidget(*rig.pWidget);
    // Pixel 21 is still background and pixel 22 is the first glyph of the label.
    EXPECT_EQ(DecodePixel(image, 21, 1).iTag, tag_comboBack);
    EXPECT_EQ(DecodePixel(image, 22, 1), GlyphCell(tag_midiFont, 'C'));
}
