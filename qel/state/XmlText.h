// The reader of every XML text that comes from outside the process (host
// chunks, program and bank files): a parser made for untrusted input builds
// the element, and only what the framework's formats hold is let through.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The document's element, or null when the text is not one element of
// elements and attributes: text content other than white space, a DOCTYPE,
// processing instructions other than a leading XML declaration, invalid
// names, more than one top-level element, nesting deeper than
// kcXmlMaxDepth or more than kcXmlMaxAttributes on one element refuse the
// whole text. Comments are skipped.
//
// The bytes are UTF-8 when they show it: its shape, a byte 0x80 to 0x9f, or
// a lead byte followed by a continuation byte; then every sequence that
// encodes no character (cut short, overlong, a surrogate, beyond U+10FFFF, a
// stray byte) reads as U+FFFD. Other text was written one byte per character
// and reads so. Attribute values hold valid UTF-8 whatever their character
// references say. The text ends at the first zero byte.
std::unique_ptr<juce::XmlElement> XmlFromText(const char* pchText, size_t cbText);
std::unique_ptr<juce::XmlElement> XmlFromText(const juce::String& strText);

// Far beyond the framework's three levels (bank, program, parameters), and
// shallow enough for JUCE's recursive element code on any thread's stack.
constexpr int kcXmlMaxDepth = 64;
// JUCE adds an attribute after a walk over those already there: a bound keeps
// a text full of attributes from taking quadratic time.
constexpr int kcXmlMaxAttributes = 1024;
