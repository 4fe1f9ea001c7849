// Text from outside the process (files, chunks, hosts) made into valid UTF-8:
// a sequence that encodes no character (an overlong form, a surrogate, a value
// beyond U+10FFFF, a lead byte without its continuation bytes, a stray
// continuation byte) becomes U+FFFD, so no name ever holds bytes that another
// reader would take for other characters.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

// The text with every ill-formed sequence replaced by U+FFFD.
std::string SanitiseUtf8(const char* pch, size_t cb);

// True when every byte above 0x7f belongs to a lead byte followed by as many
// continuation bytes as the lead announces: the text was meant as UTF-8, even
// when some of its sequences encode no character.
bool HasUtf8Shape(const char* pch, size_t cb);

// A text handed in a field of cbField bytes (its terminator included): read up
// to the terminator or the field's end, with every ill-formed sequence
// replaced, and cut before the character that would not leave room for the
// terminator.
std::string SanitiseUtf8Field(const char* szField, size_t cbField);

juce::String StringFromUtf8(const char* pch, size_t cb);
juce::String StringFromUtf8(const char* sz);
