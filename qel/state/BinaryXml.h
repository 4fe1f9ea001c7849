// The framework's binary XML block, the form of every program blob and host
// state chunk: "VC2!", a 32-bit little-endian byte count and the element's
// text on one line without a declaration, with no terminating zero.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The element as XML text on one line, without a declaration (UTF-8).
juce::String XmlToOneLineText(const juce::XmlElement& element);

// Replaces the block's content with the element's binary form.
bool XmlToBinary(const juce::XmlElement& element, juce::MemoryBlock& block);

// Null for a block of 8 bytes or less, a wrong magic, a count of 0 or text
// that XmlFromText refuses; a count beyond the block reads what is there, so a
// block with a trailing zero reads the same.
std::unique_ptr<juce::XmlElement> XmlFromBinary(const void* pData, size_t cbData);
