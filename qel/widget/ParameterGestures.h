// Small rules the parameter widgets share: the reset and fine-mode modifier
// keys, the value range, and the texts shown while MIDI learn is active.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Control or alt held on a mouse-down resets the parameter to its default.
inline bool IsResetGesture(const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() || mods.isAltDown();
}

// Shift selects fine drags and the horizontal wheel axis.
inline bool IsFineGesture(const juce::ModifierKeys& mods)
{
    return mods.isShiftDown();
}

// [0, 1]; NaN becomes 0, so no NaN ever reaches a parameter.
inline float ClampNormalised(float fValue)
{
    if (!(fValue > 0.0f))
        return 0.0f;
    return fValue < 1.0f ? fValue : 1.0f;
}

// The wheel increment of the axis the fine mode uses. Linux reports no
// sideways movement, so with no horizontal increment the vertical one serves.
inline float HorizontalWheelIncrement(const juce::MouseWheelDetails& wheel)
{
    return wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
}

// "-" for no controller, else the controller formatted with szFormat.
juce::String LearnCaption(int iController, const char* szFormat);
