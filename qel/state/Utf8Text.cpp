#include "qel/state/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace
{
const char kszReplacement[] = "\xef\xbf\xbd"; // U+FFFD

// The byte count a lead byte announces, 0 for a byte that cannot lead.
size_t SequenceLength(unsigned char uLead)
{
    if (uLead < 0x80)
        return 1;
    if (uLead >= 0xc0 && uLead < 0xe0)
        return 2;
    if (uLead >= 0xe0 && uLead < 0xf0)
        return 3;
    if (uLead >= 0xf0 && uLead < 0xf8)
        return 4;
    return 0;
}

bool IsContinuation(unsigned char u)
{
    return (u & 0xc0) == 0x80;
}

// The number of continuation bytes that follow the lead at pb[0], up to cbNeeded - 1.
size_t ContinuationsPresent(const unsigned char* pb, size_t cbLeft, size_t cbNeeded)
{
    size_t i = 1;
    while (i < cbNeeded && i < cbLeft && IsContinuation(pb[i]))
        ++i;
    return i;
}

// The code point of a complete sequence, or -1 when it encodes none.
int32_t DecodeSequence(const unsigned char* pb, size_t cb)
{
    static const uint32_t rguSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t u = cb == 2 ? (pb[0] & 0x1fu) : cb == 3 ? (pb[0] & 0x0fu) : (pb[0] & 0x07u);
    for (size_t i = 1; i < cb; ++i)
        u = (u << 6) | (pb[i] & 0x3fu);
    if (u < rguSmallest[cb] || u > 0x10ffff || (u >= 0xd800 && u <= 0xdfff))
        return -1;
    return static_cast<int32_t>(u);
}
}

std::string SanitiseUtf8(const char* pch, size_t cb)
{
    std::string strOut;
    strOut.reserve(cb);
    const auto* pb = reinterpret_cast<const unsigned char*>(pch);
    size_t i = 0;
    while (i < cb)
    {
        const size_t cbNeeded = SequenceLength(pb[i]);
        if (cbNeeded == 1)
        {
            strOut += static_cast<char>(pb[i++]);
            continue;
        }
        if (cbNeeded == 0)
        {
            // A stray continuation byte or a lead that no character starts with.
            strOut += kszReplacement;
            ++i;
            continue;
        }
        const size_t cbPresent = ContinuationsPresent(pb + i, cb - i, cbNeeded);
        if (cbPresent == cbNeeded && DecodeSequence(pb + i, cbNeeded) >= 0)
            strOut.append(pch + i, cbNeeded);
        else
            strOut += kszReplacement;
        // A cut sequence gives one replacement for what it has; the byte that
        // cut it is read on its own.
        i += cbPresent;
    }
    return strOut;
}

bool HasUtf8Shape(const char* pch, size_t cb)
{
    const auto* pb = reinterpret_cast<const unsigned char*>(pch);
    size_t i = 0;
    while (i < cb)
    {
        const size_t cbNeeded = SequenceLength(pb[i]);
        if (cbNeeded == 0 || ContinuationsPresent(pb + i, cb - i, cbNeeded) != cbNeeded)
            return false;
        i += cbNeeded;
    }
    return true;
}

std::string SanitiseUtf8Field(const char* szField, size_t cbField)
{
    if (szField == nullptr || cbField == 0)
        return {};
    std::string strText = SanitiseUtf8(szField, strnlen(szField, cbField));
    if (strText.size() < cbField)
        return strText;
    // Well-formed now, so the cut backs up over continuation bytes to a lead.
    size_t cb = cbField - 1;
    while (cb > 0 && IsContinuation(static_cast<unsigned char>(strText[cb])))
        --cb;
    strText.resize(cb);
    return strText;
}

juce::String StringFromUtf8(const char* pch, size_t cb)
{
    if (cb == 0)
        return {};
    const std::string strText = SanitiseUtf8(pch, cb);
    return juce::String::fromUTF8(strText.data(), static_cast<int>(strText.size()));
}

juce::String StringFromUtf8(const char* sz)
{
    return sz != nullptr ? StringFromUtf8(sz, std::strlen(sz)) : juce::String();
}
