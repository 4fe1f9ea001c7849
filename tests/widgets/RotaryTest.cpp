// The knob: drags, wheel, reset, film-strip frames and captions.
#include "qel/widget/CQELRotary.h"

#include "KnobRig.h"

#include <cmath>
#include <limits>

namespace
{
using KnobRig = BoundWidgetRig<CQELRotary>;
using Calls = std::vector<std::string>;

// A drag of the pointer by these pixel steps (positive is upward).
void Drag(KnobRig& rig, const std::vector<int>& steps, juce::ModifierKeys mods = {})
{
    // The pointer starts at y 300 and each step is subtracted from y, since screen y grows
    // downward: an upward step of 10 moves y to 290. The press, every drag and the release all
    // carry the same modifiers, so a fine drag keeps Shift throughout.
    float y = 300.0f;
    rig.pWidget->mouseDown(rig.At(20, y, mods));
    for (int iStep : steps)
    {
        y -= static_cast<float>(iStep);
        rig.pWidget->mouseDrag(rig.At(20, y, mods));
    }
    rig.pWidget->mouseUp(rig.At(20, y, mods));
}
} // namespace

TEST(Rotary, DragsAddUpThroughTheEchoedValue)
{
    // The continuous cases imply 0.0075 per pixel (133 × 0.0075 = 0.9975), and 0.0001 with Shift
    // (133 px gives 0.0133). The stepped cases pin the thresholds: from the bottom of a three-step
    // knob, the first step needs 45 px and the second 89 in total. From the middle, 23 px is
    // enough either way, and with Shift the first step needs 667 px. One-pixel pieces must give
    // the same result as one move, so movement below a threshold must not be lost between drag
    // events.
    const struct
    {
        const char* szCase;
        int cSteps;
        float fStart;
        std::vector<int> moves;
        bool bFine;
        float fExpected;
    } cases[] = {
        {"continuous, 133 px up", 0, 0.0f, {133}, false, 0.9975f},
        {"continuous, 133 px up one at a time", 0, 0.0f, std::vector<int>(133, 1), false, 0.9975f},
        {"continuous fine", 0, 0.0f, {133}, true, 0.0133f},
        {"continuous clamps at 1", 0, 0.9f, {100}, false, 1.0f},
        {"continuous clamps at 0", 0, 0.1f, {-200}, false, 0.0f},
        {"3 steps, 44 px stays", 3, 0.0f, {44}, false, 0.0f},
        {"3 steps, 45 px reaches the middle", 3, 0.0f, {45}, false, 0.5f},
        {"3 steps, 45 one-pixel moves add up", 3, 0.0f, std::vector<int>(45, 1), false, 0.5f},
        {"3 steps, 88 px", 3, 0.0f, {88}, false, 0.5f},
        {"3 steps, 89 px reaches the top", 3, 0.0f, {89}, false, 1.0f},
        {"3 steps, middle 22 px up stays", 3, 0.5f, {22}, false, 0.5f},
        {"3 steps, middle 23 px up", 3, 0.5f, {23}, false, 1.0f},
        {"3 steps, middle 23 px down", 3, 0.5f, {-23}, false, 0.0f},
        {"3 steps fine, 667 px", 3, 0.0f, {667}, true, 0.5f},
        {"3 steps fine, 666 px", 3, 0.0f, {666}, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.pWidget->SetStepCount(c.cSteps);
        rig.Attach(c.fStart);
        Drag(rig, c.moves, c.bFine ? kShift : juce::ModifierKeys());
        EXPECT_NEAR(rig.pWidget->GetValue(), c.fExpected, 1e-4f) << c.szCase;
        const auto calls = rig.core.Calls();
        // A drag always opens with Begin then Target and closes with End, even when the value
        // never moves.
        ASSERT_GE(calls.size(), 3u) << c.szCase;
        EXPECT_EQ(calls.front(), "Begin 3") << c.szCase;
        EXPECT_EQ(calls[1], "Target 3") << c.szCase;
        EXPECT_EQ(calls.back(), "End 3") << c.szCase;
        // Every value sent must already be one of the knob's own steps, so Quantise leaves it
        // unchanged.
        for (float fSent : rig.core.SentValues())
            EXPECT_EQ(rig.pWidget->Quantise(fSent), fSent) << c.szCase << ": only shown values are sent";
    }
}

TEST(Rotary, WheelStepsFromTheShownValue)
{
    // One notch moves a continuous knob by 0.05859375. Shift with only vertical movement gives
    // 0.00390625, while a sideways delta of 0.5 gives 0.01. On three steps one notch is not
    // enough, six reach the middle and twelve the top.
    const struct
    {
        const char* szCase;
        int cSteps;
        float fStart;
        int cNotches;
        float fDeltaX;
        float fDeltaY;
        bool bFine;
        float fExpected;
    } cases[] = {
        {"continuous notch up", 0, 0.5f, 1, 0.0f, kLinuxWheelNotch, false, 0.55859375f},
        {"continuous notch down", 0, 0.5f, 1, 0.0f, -kLinuxWheelNotch, false, 0.44140625f},
        {"continuous shift on Linux uses the vertical movement", 0, 0.5f, 1, 0.0f, kLinuxWheelNotch, true, 0.50390625f},
        {"continuous shift with a sideways movement", 0, 0.5f, 1, 0.5f, kLinuxWheelNotch, true, 0.51f},
        {"continuous clamps", 0, 0.99f, 1, 0.0f, kLinuxWheelNotch, false, 1.0f},
        {"3 steps, one notch stays", 3, 0.0f, 1, 0.0f, kLinuxWheelNotch, false, 0.0f},
        {"3 steps, six notches reach the middle", 3, 0.0f, 6, 0.0f, kLinuxWheelNotch, false, 0.5f},
        {"3 steps, twelve notches reach the top", 3, 0.0f, 12, 0.0f, kLinuxWheelNotch, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.pWidget->SetStepCount(c.cSteps);
        rig.Attach(c.fStart);
        // Each notch is a separate wheel event with the same delta and modifiers.
        for (int i = 0; i < c.cNotches; ++i)
            rig.pWidget->mouseWheelMove(rig.At(10, 10, c.bFine ? kShift : juce::ModifierKeys()),
                                        Wheel(c.fDeltaX, c.fDeltaY));
        EXPECT_FLOAT_EQ(rig.pWidget->GetValue(), c.fExpected) << c.szCase;
    }
}

TEST(Rotary, WheelOnASteppedKnobNeverMovesTheWrongWayAfterAnOutsideChange)
{
    KnobRig rig;
    rig.pWidget->SetStepCount(3);
    rig.Attach(0.0f);
    // A program change puts the knob on its top step.
    rig.bindings.ParameterChanged(KnobRig::kParameter, 1.0f);
    // Calls from attaching are dropped so the check below sees only the wheel's.
    rig.core.ClearCalls();
    rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, kLinuxWheelNotch));
    // At the top a notch up is clamped, yet the value still goes out inside its own Begin/End,
    // followed by Target.
    EXPECT_EQ(rig.core.Calls(), (Calls{"Begin 3", "Set 3 1", "End 3", "Target 3"}));
    // Five notches down stay on the top step and the sixth reaches the middle, matching the six
    // notches per step seen from the bottom. The wheel counts from the value set from outside, not
    // from the 0 given at attach.
    for (int i = 0; i < 5; ++i)
        rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, -kLinuxWheelNotch));
    EXPECT_FLOAT_EQ(rig.pWidget->GetValue(), 1.0f);
    rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, -kLinuxWheelNotch));
    EXPECT_FLOAT_EQ(rig.pWidget->GetValue(), 0.5f);

    // Automation moves it to the bottom; the next notch down stays there.
    rig.bindings.ParameterChanged(KnobRig::kParameter, 0.0f);
    // The knob now shows 0, so a notch down is clamped there rather than stepping from an older
    // position.
    rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, -kLinuxWheelNotch));
    EXPECT_FLOAT_EQ(rig.pWidget->GetValue(), 0.0f);
}

TEST(Rotary, WheelDuringADragUsesTheDragsGesture)
{
    KnobRig rig;
    rig.Attach(0.5f);
    rig.pWidget->mouseDown(rig.At(10, 10));
    rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, -kLinuxWheelNotch));
    rig.pWidget->mouseUp(rig.At(10, 10));
    // The wheel sends its value inside the drag's open gesture: no second Begin or End, only a Set
    // and another Target between them.
    EXPECT_EQ(rig.core.Calls(), (Calls{"Begin 3", "Target 3", "Set 3 0.44140625", "Target 3", "End 3"}));
}

TEST(Rotary, ResetClickSetsTheDefaultAndOpensNoDrag)
{
    for (const auto& mods : {kCtrl, kAlt})
    {
        KnobRig rig;
        rig.pWidget->SetStepCount(3);
        rig.core.m_Defaults[KnobRig::kParameter] = 0.3f;
        rig.Attach(1.0f);
        // Ctrl or Alt on the press resets the knob, and the drag of 60 px up that follows with the
        // same modifiers must move nothing.
        rig.pWidget->mouseDown(rig.At(10, 10, mods));
        rig.pWidget->mouseDrag(rig.At(10, -50, mods));
        rig.pWidget->mouseUp(rig.At(10, -50, mods));
        // The default goes out as the core gives it, not on a step.
        EXPECT_EQ(rig.core.Calls(), (Calls{"Begin 3", "Set 3 0.300000012", "Target 3", "End 3"}));
        // The following plain drag works again.
        rig.core.ClearCalls();
        Drag(rig, {100});
        // After the reset to 0.3, a plain drag of 100 px up sends only 1.0, the top step, and no
        // value in between.
        EXPECT_EQ(rig.core.SentValues(), std::vector<float>{1.0f});
    }
}

TEST(Rotary, StepCountsBelowTwoLeaveTheKnobContinuous)
{
    // Step counts of 1, 0 and -4 must all behave as continuous, and no sent value may be NaN.
    for (const int cSteps : {1, 0, -4})
    {
        KnobRig rig;
        rig.pWidget->SetStepCount(cSteps);
        EXPECT_FLOAT_EQ(rig.pWidget->Quantise(0.3f), 0.3f) << cSteps;
        rig.Attach(0.3f);
        rig.pWidget->mouseWheelMove(rig.At(10, 10), Wheel(0.0f, kLinuxWheelNotch));
        Drag(rig, {10, -3});
        for (float fSent : rig.core.SentValues())
            EXPECT_FALSE(std::isnan(fSent)) << cSteps;
        // Worked total: 0.3, plus one notch of 0.05859375, plus a net 7 px (10 up, 3 down) at
        // 0.0075 each, giving 0.41109375.
        EXPECT_NEAR(rig.pWidget->GetValue(), 0.3f + 0.05859375f + 7 * 0.0075f, 1e-6f) << cSteps;
    }
}

TEST(Rotary, FilmStripFrameFollowsTheValue)
{
    const struct
    {
        // The expected frames equal the value times 255 rounded down (0.5 gives 127.5 and so frame
        // 127; 0.999 gives 254.7 and so frame 254). Values below 0 or NaN land on frame 0, and
        // values above 1 on frame 255.
        float fValue;
        int iFrame;
    } cases[] = {
        {0.0f, 0},    {1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {0.004f, 1},
        {-0.5f, 0},   {1.5f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.pWidget->SetValue(c.fValue);
        const auto image = PaintWidget(*rig.pWidget);
        // Each frame is 48 pixels wide in the strip, so the widget's top-left pixel must come from
        // strip column 48 × frame, row 0, and its pixel (47, 47) from that frame's bottom-right
        // corner.
        EXPECT_EQ(DecodePixel(image, 0, 0), (SourcePixel{true, tag_filmStrip, 48 * c.iFrame, 0})) << c.fValue;
        EXPECT_EQ(DecodePixel(image, 47, 47), (SourcePixel{true, tag_filmStrip, 48 * c.iFrame + 47, 47})) << c.fValue;
        // Row 49, below the 48-pixel frame, stays blank at column 47.
        EXPECT_FALSE(DecodePixel(image, 47, 49).bDrawn);
    }
}

TEST(Rotary, CaptionShowsTheValueTextOrTheLearnedController)
{
    const struct
    {
        const char* szCase;
        bool bLearning;
        int iController;
        int iStartX;       // centred in the 48-pixel box at y 53
        SourcePixel firstGlyph;
    } cases[] = {
        {"value text 0.5", false, 7, 17, GlyphCell(tag_controlFont, '0')},
        {"learning, controller 7", true, 7, 13, GlyphCell(tag_midiFont, 'C')},
        {"learning, no controller", true, -1, 20, GlyphCell(tag_midiFont, '-')},
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        // The core's value text is "0.5". While learning, the caption shows the controller
        // instead, starting with a dash glyph when none is learned.
        rig.core.m_Texts[KnobRig::kParameter] = "0.5";
        rig.core.m_bMidiLearnActive = c.bLearning;
        if (c.iController >= 0)
            rig.core.m_Controllers[KnobRig::kParameter] = c.iController;
        rig.Attach(0.0f);
        const auto image = PaintWidget(*rig.pWidget);
        // The pixel just left of the expected start must be blank, so the caption begins exactly
        // there; texts of different widths give different centred starts (17, 13, 20).
        EXPECT_FALSE(DecodePixel(image, c.iStartX - 1, 53).bDrawn) << c.szCase;
        EXPECT_EQ(DecodePixel(image, c.iStartX, 53), c.firstGlyph) << c.szCase;
    }
    // Without the core the caption is empty.
    KnobRig rig;
    const auto image = PaintWidget(*rig.pWidget);
    // Row 60 must stay blank across the whole 48-pixel width.
    for (int x = 0; x < 48; ++x)
        EXPECT_FALSE(DecodePixel(image, x, 60).bDrawn) << x;
}
