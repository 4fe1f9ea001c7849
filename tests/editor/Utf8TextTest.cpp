// Names cut to the core's byte limits never end inside a character.
#include "qel/editor/Utf8Text.h"

#include <gtest/gtest.h>

TEST(Utf8Text, CutsAndReadsOnlyWholeCharacters)
{
    // "a", e-acute (2 bytes), euro sign (3 bytes), G clef (4 bytes).
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";
    struct Case
    {
        int cbLimit;
        std::string expected;
    };
    const Case cases[] = {{0, ""}, {1, "a"}, {2, "a"}, {3, "a\xc3\xa9"}, {5, "a\xc3\xa9"},
                          {6, "a\xc3\xa9\xe2\x82\xac"}, {9, "a\xc3\xa9\xe2\x82\xac"}, {10, text}, {40, text}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CutUtf8(juce::String::fromUTF8(text.c_str()), c.cbLimit), c.expected) << c.cbLimit;
        // A buffer holding only the first cbLimit bytes, unterminated.
        const std::string buffer = text.substr(0, static_cast<size_t>(c.cbLimit));
        EXPECT_EQ(ReadUtf8Buffer(buffer.data(), static_cast<int>(buffer.size())).toStdString(), c.expected)
            << c.cbLimit;
    }
    const char szTerminated[8] = "ab\0cd";
    EXPECT_EQ(ReadUtf8Buffer(szTerminated, sizeof szTerminated), "ab");
    EXPECT_EQ(ReadUtf8Buffer(nullptr, 8), "");
}
