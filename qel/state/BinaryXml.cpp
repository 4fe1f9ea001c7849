/*
 * Packs an XML element into the framework's binary block and back. Writing renders the element as
 * one-line text without a declaration, then puts the magic and the text's byte count in front,
 * both stored little-endian byte by byte so the layout does not depend on the machine's byte
 * order. Reading checks the header and hands the text to XmlFromText.
 */
#include "qel/state/BinaryXml.h"

#include "qel/state/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
const uint32_t kuBinaryXmlMagic = 0x21324356; // "VC2!" read little-endian

uint32_t ReadUInt32LE(const unsigned char* pb)
{
    return static_cast<uint32_t>(pb[0]) | (static_cast<uint32_t>(pb[1]) << 8) | (static_cast<uint32_t>(pb[2]) << 16)
         | (static_cast<uint32_t>(pb[3]) << 24);
}

void WriteUInt32LE(unsigned char* pb, uint32_t u)
{
    pb[0] = static_cast<unsigned char>(u);
    pb[1] = static_cast<unsigned char>(u >> 8);
    pb[2] = static_cast<unsigned char>(u >> 16);
    pb[3] = static_cast<unsigned char>(u >> 24);
}
}

juce::String XmlToOneLineText(const juce::XmlElement& element)
{
    juce::MemoryOutputStream stream;
    element.writeTo(stream, juce::XmlElement::TextFormat().withoutHeader().singleLine());
    return stream.toUTF8();
}

bool XmlToBinary(const juce::XmlElement& element, juce::MemoryBlock& block)
{
    juce::MemoryOutputStream stream;
    element.writeTo(stream, juce::XmlElement::TextFormat().withoutHeader().singleLine());
    const size_t cbText = stream.getDataSize();
    // The count field is 32 bits and the block is 8 bytes longer than the text, so longer text is
    // refused rather than stored with a wrapped count.
    if (cbText > 0xffffffffu - 8)
        return false;
    block.setSize(8 + cbText, false);
    auto* pb = static_cast<unsigned char*>(block.getData());
    WriteUInt32LE(pb, kuBinaryXmlMagic);
    WriteUInt32LE(pb + 4, static_cast<uint32_t>(cbText));
    if (cbText > 0)
        std::memcpy(pb + 8, stream.getData(), cbText);
    return true;
}

std::unique_ptr<juce::XmlElement> XmlFromBinary(const void* pData, size_t cbData)
{
    if (pData == nullptr || cbData <= 8)
        return nullptr;
    const auto* pb = static_cast<const unsigned char*>(pData);
    if (ReadUInt32LE(pb) != kuBinaryXmlMagic)
        return nullptr;
    const size_t cbCount = ReadUInt32LE(pb + 4);
    if (cbCount == 0)
        return nullptr;
    // The text ends at the count or at the block's end, whichever comes first: a 20-byte block
    // with a count of 4 reads only bytes 8 to 11.
    return XmlFromText(reinterpret_cast<const char*>(pb + 8), std::min(cbCount, cbData - 8));
}
