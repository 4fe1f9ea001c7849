// What every fuzz target asserts about its results: a broken promise aborts,
// which libFuzzer reports with the input that broke it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Aborts with the message when the condition does not hold.
void Require(bool bCondition, const char* szWhat);

// True when the text holds only valid UTF-8.
bool IsValidUtf8(const char* sz);

// Every name and value of the element and of those below it is valid UTF-8,
// and the framework's writer writes it to a block that reads back to the same
// bytes.
void RequireSound(const juce::XmlElement& element);
