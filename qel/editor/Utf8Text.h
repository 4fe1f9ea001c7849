// Names and texts crossing between the core's fixed-size UTF-8 buffers and
// JUCE strings, cut only at character boundaries.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The text of a buffer of cbBuffer bytes, up to its terminator or its end,
// without a character cut off at the end.
juce::String ReadUtf8Buffer(const char* szBuffer, int cbBuffer);

// The text's UTF-8 bytes, at most cbMax of them, ending on a character boundary.
std::string CutUtf8(const juce::String& text, int cbMax);
