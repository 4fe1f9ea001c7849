// Texts in the fixed-size fields of the layer's records.
#pragma once

#include <cstddef>
#include <cstring>

// Copies UTF-8 text into a field of cchField bytes, zero-filled: the longest
// start of the text that fits with its terminator, cut only between characters.
inline void CopyUtf8Field(char* szField, size_t cchField, const char* szText, size_t cbText)
{
    std::memset(szField, 0, cchField);
    if (cchField == 0)
        return;
    size_t cb = cbText;
    if (cb > cchField - 1)
    {
        cb = cchField - 1;
        while (cb > 0 && (static_cast<unsigned char>(szText[cb]) & 0xC0) == 0x80)
            --cb;
    }
    std::memcpy(szField, szText, cb);
}
