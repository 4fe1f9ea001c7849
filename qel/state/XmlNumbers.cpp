/*
 * Reads integers and doubles from XML attribute text the same way in every locale. ReadInt clamps
 * to the int32 range. ReadDouble accepts only decimal forms and the words nan and inf, and parses
 * them with strtod_l in a C locale. The attribute readers return the default only when the
 * attribute is absent; a present attribute holding no number reads as 0.
 */
#include "qel/state/XmlNumbers.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace
{
bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

const char* SkipWhiteSpace(const char* pch)
{
    while (*pch == ' ' || *pch == '\t' || *pch == '\n' || *pch == '\r')
        ++pch;
    return pch;
}

bool StartsWithWord(const char* pch, const char* szWord)
{
    // Case-insensitive by ORing with 0x20, so szWord must be lower case. A shorter pch fails at
    // its terminator, because '\0' | 0x20 is a space.
    for (; *szWord != '\0'; ++pch, ++szWord)
        if ((*pch | 0x20) != *szWord)
            return false;
    return true;
}
}

int32_t ReadInt(const juce::String& strText)
{
    // Reading stops at the first non-digit: "12abc" gives 12 and "abc" gives 0.
    const char* pch = SkipWhiteSpace(strText.toRawUTF8());
    const bool bNegative = *pch == '-';
    if (*pch == '-' || *pch == '+')
        ++pch;
    // Counted towards the limit of the sign's side, and held there.
    const int64_t iLimit = bNegative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                     : std::numeric_limits<int32_t>::max();
    int64_t iValue = 0;
    for (; IsDigit(*pch); ++pch)
        iValue = std::min(iLimit, iValue * 10 + (*pch - '0'));
    return static_cast<int32_t>(bNegative ? -iValue : iValue);
}

double ReadDouble(const juce::String& strText)
{
    const char* pch = SkipWhiteSpace(strText.toRawUTF8());
    const bool bNegative = *pch == '-';
    if (*pch == '-' || *pch == '+')
        ++pch;
    const double dSign = bNegative ? -1.0 : 1.0;
    // The sign applies to inf but not to nan, and only the first three letters are checked, so
    // "Infinity" reads as infinity.
    if (StartsWithWord(pch, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (StartsWithWord(pch, "inf"))
        return dSign * std::numeric_limits<double>::infinity();

    // The decimal form's extent, so that nothing else strtod knows (hexadecimal
    // forms) is read.
    const char* pchNumber = pch;
    size_t cDigits = 0;
    for (; IsDigit(*pch); ++pch)
        ++cDigits;
    if (*pch == '.')
        for (++pch; IsDigit(*pch); ++pch)
            ++cDigits;
    // Text such as "" or "." has no digits and reads as 0.
    if (cDigits == 0)
        return 0.0;
    if (*pch == 'e' || *pch == 'E')
    {
        const char* pchExponent = pch + 1;
        if (*pchExponent == '-' || *pchExponent == '+')
            ++pchExponent;
        // An exponent without digits is left out, so "1e" and "1e+" read as 1.
        if (IsDigit(*pchExponent))
        {
            pch = pchExponent;
            while (IsDigit(*pch))
                ++pch;
        }
    }

    // strtod in the C locale reads any exponent without overflow: too large
    // gives infinity, too small 0.
    static const locale_t s_CLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string strNumber(pchNumber, pch);
    const double dValue = std::fabs(strtod_l(strNumber.c_str(), nullptr, s_CLocale));
    return dSign * dValue;
}

int32_t ReadIntAttribute(const juce::XmlElement& element, const char* szName, int32_t iDefault)
{
    if (!element.hasAttribute(szName))
        return iDefault;
    return ReadInt(element.getStringAttribute(szName));
}

double ReadDoubleAttribute(const juce::XmlElement& element, const char* szName, double dDefault)
{
    if (!element.hasAttribute(szName))
        return dDefault;
    return ReadDouble(element.getStringAttribute(szName));
}
