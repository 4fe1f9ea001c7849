#include "qel/editor/Utf8Text.h"

#include <cstring>

namespace
{
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The length of the longest prefix of the cb bytes that ends between two
// characters: a lead byte whose sequence does not fit is dropped with its
// continuation bytes.
size_t CompleteLength(const char* sz, size_t cb)
{
    size_t cbLead = cb;
    while (cbLead > 0 && IsContinuationByte(sz[cbLead - 1]))
        --cbLead;
    if (cbLead == 0)
        return cb;
    const auto lead = static_cast<unsigned char>(sz[cbLead - 1]);
    size_t cbSequence = 1;
    if ((lead & 0xe0) == 0xc0)
        cbSequence = 2;
    else if ((lead & 0xf0) == 0xe0)
        cbSequence = 3;
    else if ((lead & 0xf8) == 0xf0)
        cbSequence = 4;
    return cb - cbLead + 1 >= cbSequence ? cb : cbLead - 1;
}
} // namespace

juce::String ReadUtf8Buffer(const char* szBuffer, int cbBuffer)
{
    if (szBuffer == nullptr || cbBuffer <= 0)
        return {};
    const size_t cb = CompleteLength(szBuffer, strnlen(szBuffer, static_cast<size_t>(cbBuffer)));
    return juce::String::fromUTF8(szBuffer, static_cast<int>(cb));
}

std::string CutUtf8(const juce::String& text, int cbMax)
{
    std::string utf8(text.toRawUTF8());
    if (cbMax < 0)
        cbMax = 0;
    if (utf8.size() <= static_cast<size_t>(cbMax))
        return utf8;
    size_t cb = static_cast<size_t>(cbMax);
    // Back up over continuation bytes so the cut falls before a lead byte.
    while (cb > 0 && IsContinuationByte(utf8[cb]))
        --cb;
    utf8.resize(cb);
    return utf8;
}
