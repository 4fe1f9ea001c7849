#include "qel/state/BinaryXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

juce::String DecodeText(const char* pch, size_t cch)
{
    // The text ends at the count or at a zero, whichever comes first.
    cch = static_cast<size_t>(std::find(pch, pch + cch, '\0') - pch);
    if (cch == 0)
        return {};
    if (juce::CharPointer_UTF8::isValidString(pch, static_cast<int>(cch)))
        return juce::String::fromUTF8(pch, static_cast<int>(cch));
    std::vector<juce::juce_wchar> vChars(cch + 1, 0);
    for (size_t i = 0; i < cch; ++i)
        vChars[i] = static_cast<unsigned char>(pch[i]);
    return juce::String(juce::CharPointer_UTF32(vChars.data()));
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
    const juce::String strText = DecodeText(reinterpret_cast<const char*>(pb + 8), std::min(cbCount, cbData - 8));
    // JUCE's parser returns what it got so far from cut-off text; a block
    // that is not whole is no element at all.
    if (!strText.trimEnd().endsWithChar('>'))
        return nullptr;
    juce::XmlDocument document(strText);
    auto element = document.getDocumentElement();
    if (document.getLastParseError().isNotEmpty())
        return nullptr;
    return element;
}
