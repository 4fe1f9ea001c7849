// Numbers in attribute texts read as the framework's formats write them, by
// code that cannot overflow whatever the text holds.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Leading white space, an optional sign and decimal digits, the rest of the
// text ignored; no digits read as 0, and values beyond 32 bits are held at
// the nearest end of the range.
int32_t ReadInt(const juce::String& strText);
// A decimal number with an optional fraction and exponent ("-1.5e-3"), or
// "nan", "inf" or "infinity" in any case, after leading white space and an
// optional sign, the rest of the text ignored; no number reads as 0. Any
// exponent is read: beyond the range of a double the value is infinite or 0.
// The C locale's decimal point is never asked.
double ReadDouble(const juce::String& strText);

// The attribute's value, or the default when the element has no such attribute.
int32_t ReadIntAttribute(const juce::XmlElement& element, const char* szName, int32_t iDefault = 0);
double ReadDoubleAttribute(const juce::XmlElement& element, const char* szName, double dDefault = 0.0);
