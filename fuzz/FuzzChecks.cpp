/*
 * Holds the checks the fuzz targets call. Require prints its message to stderr and aborts, so the
 * fuzzer keeps the input that broke it. IsValidUtf8 compares a string with its sanitised form.
 * RequireSound walks an element tree checking names and values, then writes it, reads it back and
 * writes it again.
 */
#include "FuzzChecks.h"

#include "qel/state/BinaryXml.h"
#include "qel/state/Utf8Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void Require(bool bCondition, const char* szWhat)
{
    if (bCondition)
        return;
    std::fprintf(stderr, "broken: %s\n", szWhat);
    std::abort();
}

bool IsValidUtf8(const char* sz)
{
    const size_t cb = std::strlen(sz);
    // Text counts as valid when sanitising changes nothing; strlen fixes the length, so only the
    // bytes before the first NUL are checked.
    return SanitiseUtf8(sz, cb) == std::string(sz, cb);
}

namespace
{
void RequireValidText(const juce::XmlElement& element)
{
    Require(IsValidUtf8(element.getTagName().toRawUTF8()), "tag name is valid UTF-8");
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        Require(IsValidUtf8(element.getAttributeName(i).toRawUTF8()), "attribute name is valid UTF-8");
        Require(IsValidUtf8(element.getAttributeValue(i).toRawUTF8()), "attribute value is valid UTF-8");
    }
    for (const auto* pChild : element.getChildIterator())
        RequireValidText(*pChild);
}
}

void RequireSound(const juce::XmlElement& element)
{
    RequireValidText(element);
    juce::MemoryBlock block;
    Require(XmlToBinary(element, block), "a read element is written");
    const auto again = XmlFromBinary(block.getData(), block.getSize());
    Require(again != nullptr, "what the writer writes reads back");
    juce::MemoryBlock blockAgain;
    Require(XmlToBinary(*again, blockAgain) && blockAgain == block, "it reads back to the same bytes");
}
