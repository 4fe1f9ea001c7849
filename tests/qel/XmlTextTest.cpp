/*
 * Tests of the text and binary XML readers, the UTF-8 sanitiser and the number readers, each
 * written as a table of cases run in a loop with the case's label attached to any failure. The XML
 * tests fix which documents are accepted (one element tree with attributes, within the depth and
 * attribute limits), how attribute bytes become UTF-8, and that the binary form round-trips byte
 * for byte. The UTF-8 tests fix how ill-formed input is replaced and how a fixed-size field is
 * cut. The number tests fix how out-of-range text saturates instead of overflowing.
 */
#include "qel/state/BinaryXml.h"
#include "qel/state/Utf8Text.h"
#include "qel/state/XmlNumbers.h"
#include "qel/state/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> Read(const std::string& strText)
{
    // The size is passed explicitly so a zero byte inside the string reaches XmlFromText rather
    // than ending the std::string early.
    return XmlFromText(strText.data(), strText.size());
}

std::string Nested(int cLevels)
{
    // Opens and closes cLevels elements, so the depth is exactly cLevels; for example, 2 gives
    // "<a><a></a></a>".
    std::string strText;
    for (int i = 0; i < cLevels; ++i)
        strText += "<a>";
    for (int i = 0; i < cLevels; ++i)
        strText += "</a>";
    return strText;
}

std::string WithAttributes(int cAttributes)
{
    // Names the attributes n0, n1, … so none repeats and only the count can cause a rejection; for
    // example, 2 gives "<a n0="" n1=""/>".
    std::string strText = "<a";
    for (int i = 0; i < cAttributes; ++i)
        strText += " n" + std::to_string(i) + "=\"\"";
    return strText + "/>";
}

std::string Utf8(const juce::String& str)
{
    return str.toStdString();
}
}

TEST(XmlText, OnlyElementsAndAttributesAreLetThrough)
{
    struct Case
    {
        const char* szWhat;
        std::string strText;
        bool bReads;
    };
    // Each limit is tried at its value and one past it, so an off-by-one in either direction fails
    // a case.
    const Case rgCases[] = {
        {"element", "<Bank A=\"1\"><Program/></Bank>", true},
        {"leading declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bank/>", true},
        {"white space around and between", " \r\n<Bank>\n\t<Program/> </Bank>\n", true},
        {"comments", "<!-- c --><Bank><!-- d --><Program/></Bank>", true},
        {"byte order mark", "\xef\xbb\xbf<Bank/>", true},
        {"nesting at the limit", Nested(kcXmlMaxDepth), true},
        {"attributes at the limit", WithAttributes(kcXmlMaxAttributes), true},
        {"text in an element", "<Bank>x</Bank>", false},
        {"text beside elements", "<Program>x<a><b/></a><Parameters/></Program>", false},
        {"text after the element", "<Bank/>x", false},
        {"CDATA text", "<Bank><![CDATA[x]]></Bank>", false},
        {"instruction in an element", "<a><?b?>c</a>", false},
        {"instruction before the element", "<?b?><a/>", false},
        {"declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><a/>", false},
        {"DOCTYPE", "<!DOCTYPE a><a/>", false},
        {"entity declaration", "<!DOCTYPE a [<!ENTITY a \"&&a;\">]><a b=\"&a;\"/>", false},
        {"two elements", "<a/><b/>", false},
        {"repeated attribute", "<a n=\"1\" n=\"2\"/>", false},
        {"nesting beyond the limit", Nested(kcXmlMaxDepth + 1), false},
        {"attributes beyond the limit", WithAttributes(kcXmlMaxAttributes + 1), false},
        {"unclosed", "<Bank><Program/>", false},
        {"cut attribute", "<Bank A=\"1", false},
        {"no element", " <!-- c --> ", false},
        {"empty", "", false},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(Read(c.strText) != nullptr, c.bReads) << c.szWhat;
    // A null pointer with a nonzero length must give null rather than a read.
    EXPECT_EQ(XmlFromText(nullptr, 10), nullptr);
}

TEST(XmlText, AttributeValuesAreValidUtf8)
{
    struct Case
    {
        const char* szWhat;
        std::string strText;
        std::string strValue;
    };
    const Case rgCases[] = {
        {"XML's entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\"/>", "<>&\"'"},
        {"character references", "<a v=\"&#233;&#x1F600;&#10;\"/>", "\xc3\xa9\xf0\x9f\x98\x80\n"},
        {"surrogate reference", "<a v=\"&#xD800;\"/>", "\xef\xbf\xbd"},
        {"reference beyond U+10FFFF", "<a v=\"&#x110000;\"/>", "\xef\xbf\xbd"},
        {"raw surrogate", "<a v=\"\xed\xa0\x80\"/>", "\xef\xbf\xbd"},
        {"overlong <", "<a v=\"\xc0\xbc\"/>", "\xef\xbf\xbd"},
        {"UTF-8", "<a v=\"Caf\xc3\xa9\"/>", "Caf\xc3\xa9"},
        // A sequence cut short or a byte no text holds one byte per
        // character shows UTF-8 that went wrong.
        {"cut at the end", "<a v=\"ab\xe2\x82\"/>", "ab\xef\xbf\xbd"},
        {"cut after a lead", "<a v=\"ab\xe2\xa2\"/>", "ab\xef\xbf\xbd"},
        {"cut by a character", "<a v=\"\xf0\x9f\x98x\"/>", "\xef\xbf\xbdx"},
        {"stray continuation", "<a v=\"a\x85z\"/>", "a\xef\xbf\xbdz"},
        // Text that cannot be UTF-8 was written one byte per character.
        {"one byte per character", "<a v=\"Caf\xe9\"/>", "Caf\xc3\xa9"},
        {"symbols one byte each", "<a v=\"\xa9 5\xb0\"/>", "\xc2\xa9 5\xc2\xb0"},
        {"zero byte ends the text", std::string("<a v=\"1\"/>\0<b", 13), "1"},
    };
    for (const Case& c : rgCases)
    {
        const auto element = Read(c.strText);
        // ASSERT stops the test here, because the next line dereferences the element.
        ASSERT_NE(element, nullptr) << c.szWhat;
        EXPECT_EQ(Utf8(element->getStringAttribute("v")), c.strValue) << c.szWhat;
    }
}

TEST(XmlText, WhatTheFrameworkWritesReadsBackBitForBit)
{
    juce::XmlElement bank("Bank");
    bank.setAttribute("Version", 1);
    std::string strEveryByte;
    for (int ch = 1; ch < 0x80; ++ch)
        strEveryByte += static_cast<char>(ch);
    bank.setAttribute("Ascii", juce::String::fromUTF8(strEveryByte.data(), static_cast<int>(strEveryByte.size())));
    bank.setAttribute("Wide", juce::String::fromUTF8("\xc3\xa9\xe2\x82\xac\xef\xbf\xbd\xf0\x9f\x98\x80"));
    auto* pProgram = bank.createNewChildElement("Program");
    // This value needs escaping for the markup characters and both quote kinds, so the writer's
    // escaping is covered by the round trip.
    pProgram->setAttribute("Name", "A&B <\"1\">");
    pProgram->createNewChildElement("Parameters")->setAttribute("Gain", "0.909098983");
    bank.createNewChildElement("Program");

    juce::MemoryBlock block;
    ASSERT_TRUE(XmlToBinary(bank, block));
    const auto read = XmlFromBinary(block.getData(), block.getSize());
    ASSERT_NE(read, nullptr);
    juce::MemoryBlock again;
    // Writing what was read and comparing it with the first block catches any change the reader
    // makes that the tree comparison might not show.
    ASSERT_TRUE(XmlToBinary(*read, again));
    EXPECT_EQ(again, block);
    // false makes attribute order count in the comparison.
    EXPECT_TRUE(read->isEquivalentTo(&bank, false));
}

TEST(Utf8Text, IllFormedSequencesBecomeOneReplacementEach)
{
    const std::string strR = "\xef\xbf\xbd";
    struct Case
    {
        const char* szWhat;
        std::string strIn;
        std::string strOut;
        bool bShape;
    };
    // bShape separates two groups. Surrogates, overlongs and values beyond U+10FFFF have a
    // well-formed byte pattern but a forbidden value. Cut, stray or invalid lead bytes fail the
    // shape test itself. For an invalid lead, each of the four bytes after it is a stray
    // continuation, so five bytes give five replacements.
    const Case rgCases[] = {
        {"ASCII", "abc", "abc", true},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf", "\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf", true},
        {"surrogate", "a\xed\xa0\x80z", "a" + strR + "z", true},
        {"overlong two bytes", "\xc0\xbc", strR, true},
        {"overlong three bytes", "\xe0\x80\xaf", strR, true},
        {"overlong four bytes", "\xf0\x80\x80\xaf", strR, true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", strR, true},
        {"cut at the end", "ab\xe2\x82", "ab" + strR, false},
        {"cut by a character", "\xe2\x82x", strR + "x", false},
        {"stray continuation", "a\x80z", "a" + strR + "z", false},
        {"lead no character starts with", "\xf8\x88\x80\x80\x80", strR + strR + strR + strR + strR, false},
        {"one byte per character", "Caf\xe9", "Caf" + strR, false},
    };
    for (const Case& c : rgCases)
    {
        EXPECT_EQ(SanitiseUtf8(c.strIn.data(), c.strIn.size()), c.strOut) << c.szWhat;
        EXPECT_EQ(HasUtf8Shape(c.strIn.data(), c.strIn.size()), c.bShape) << c.szWhat;
    }
    // StringFromUtf8 applies the same replacement, and null gives an empty string.
    EXPECT_EQ(Utf8(StringFromUtf8("x\xc0\xbc")), "x" + strR);
    EXPECT_TRUE(StringFromUtf8(nullptr).isEmpty());
}

// A field is read no further than its size, even without a terminator, and
// what is kept fits the field with its terminator, whole characters only.
TEST(Utf8Text, FieldsAreReadWithinTheirSizeAndCutAtCharacters)
{
    const std::string strR = "\xef\xbf\xbd";
    struct Case
    {
        const char* szWhat;
        std::string strField;
        size_t cbField;
        std::string strOut;
    };
    // At most cbField minus one bytes are kept, leaving room for the terminator. In the overlong
    // case, eight bytes are read: "A", the pair and five "A"s. This sanitises to 1 + 3 + 5 = 9
    // bytes, cut to 7. In the replacement-only case, three replacements make 9 bytes; only two
    // whole ones fit in 7.
    const Case rgCases[] = {
        {"short text", std::string("abc\0zzzz", 8), 8, "abc"},
        {"no terminator", "abcdefgh", 4, "abc"},
        {"fits exactly", std::string("abc\0", 4), 4, "abc"},
        {"overlong pair grows to fit", "A\xc0\x80" + std::string(30, 'A'), 8, "A" + strR + "AAA"},
        {"replacement cut whole", "AAAA\xc1\x81", 7, "AAAA"},
        {"character not cut", "ab\xe2\x82\xac", 5, "ab"},
        {"replacements only", "\xc1\x81\xc1\x81\xc1\x81", 8, strR + strR},
        {"empty field", "abc", 0, ""},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(SanitiseUtf8Field(c.strField.data(), c.cbField), c.strOut) << c.szWhat;
    // A null field gives an empty result, whatever its size.
    EXPECT_EQ(SanitiseUtf8Field(nullptr, 8), "");
}

TEST(XmlNumbers, IntegersAreHeldAtTheEndsOfTheRange)
{
    struct Case
    {
        const char* szText;
        int32_t iValue;
    };
    // Leading spaces and a sign are accepted and trailing text is ignored. Values past either end
    // of the 32-bit range clamp to that end, and text with no digits gives 0.
    const Case rgCases[] = {
        {"12", 12},
        {"  -7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
        {"x", 0},
        {"-", 0},
        {"", 0},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(ReadInt(c.szText), c.iValue) << c.szText;

    juce::XmlElement element("a");
    element.setAttribute("v", "99999999999");
    // The attribute reader clamps as ReadInt does. A missing attribute gives the default passed
    // in, here 3.
    EXPECT_EQ(ReadIntAttribute(element, "v", 3), INT32_MAX);
    EXPECT_EQ(ReadIntAttribute(element, "w", 3), 3);
}

TEST(XmlNumbers, DecimalsReadAnyExponentWithoutOverflow)
{
    const double dInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* szText;
        double dValue;
    };
    // Huge exponents saturate to infinity or zero instead of wrapping. The combined value decides
    // the outcome: "0.0001e400" is 1e396, above the double maximum, so it gives infinity.
    // "1000e-400" is 1e-397, below the smallest double, so it gives zero. "0x10" reads only the
    // "0", and an exponent marker without digits is ignored.
    const Case rgCases[] = {
        {"0.909098983", 0.909098983},
        {" -1.5e-3", -1.5e-3},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E2x", 200.0},
        {"0x10", 0.0},
        {"1e4294967296", dInf},
        {"-1e99999999999999999999", -dInf},
        {"0.0001e400", dInf},
        {"1e-4294967296", 0.0},
        {"1000e-400", 0.0},
        {"inf", dInf},
        {"-Infinity", -dInf},
        {"abc", 0.0},
        {"", 0.0},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(ReadDouble(c.szText), c.dValue) << c.szText;
    // NaN compares unequal to itself, so it is checked with isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(ReadDouble("NaN")));

    // The text of every float written with nine digits reads back as that float.
    for (float f : {0.0f, 1.0f, 0.1f, 1.0f / 3.0f, 0.909098983f, 1e-30f, std::nextafter(1.0f, 0.0f)})
    {
        char sz[32];
        // Nine significant digits are enough to tell any two floats apart, so a correct decimal
        // reader must return each float exactly.
        std::snprintf(sz, sizeof sz, "%.9g", static_cast<double>(f));
        EXPECT_EQ(static_cast<float>(ReadDouble(sz)), f) << sz;
    }
}
