/*
 * Builds the caption a widget shows during MIDI learn: a dash when no controller is assigned,
 * otherwise the controller number formatted by szFormat.
 */
#include "qel/widget/ParameterGestures.h"

#include <cstdio>

juce::String LearnCaption(int iController, const char* szFormat)
{
    if (iController == -1)
        return "-";
    // The zeroed 16-byte buffer holds the caption, and snprintf cuts longer output short while
    // keeping it null-terminated.
    char szCaption[16] = {};
    std::snprintf(szCaption, sizeof(szCaption), szFormat, iController);
    return juce::String::fromUTF8(szCaption);
}
