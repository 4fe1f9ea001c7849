/*
 * Tests CPropertyList, a keyed list holding integers, text and byte runs, through its serialise
 * and parse pair. A round trip must give an equal list and identical bytes, and a failed Parse
 * must leave the list as it was.
 */
#include "Velto/audiounit/layer/CPropertyList.h"

#include <gtest/gtest.h>

namespace
{
// Covers a negative integer, non-ASCII text, empty text, bytes including zero and 0xFF, and an
// empty byte run.
CPropertyList SampleList()
{
    CPropertyList list;
    list.SetInteger("version", -65537);
    list.SetText("name", "Program \xC3\xA9");
    list.SetText("empty text", "");
    list.SetBytes("state", {0, 1, 0xFF, 0, 0x80});
    list.SetBytes("no bytes", {});
    return list;
}
}

TEST(PropertyList, RoundTripKeepsEveryKindAndIsStable)
{
    CPropertyList list = SampleList();
    CPropertyList::Bytes bytes = list.Serialise();
    CPropertyList read;
    ASSERT_TRUE(read.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(read, list);
    // Re-serialising the parsed list reproduces the bytes exactly, so the encoding is stable.
    EXPECT_EQ(read.Serialise(), bytes);
    ASSERT_NE(read.GetInteger("version"), nullptr);
    EXPECT_EQ(*read.GetInteger("version"), -65537);
    EXPECT_EQ(read.GetText("version"), nullptr);  // another kind
    EXPECT_EQ(read.GetBytes("missing"), nullptr);
    EXPECT_EQ(*read.GetBytes("state"), (CPropertyList::Bytes{0, 1, 0xFF, 0, 0x80}));
}

TEST(PropertyList, EveryCutOfAValidListIsRefusedAndChangesNothing)
{
    CPropertyList::Bytes bytes = SampleList().Serialise();
    CPropertyList before;
    before.SetInteger("kept", 7);
    // Every proper prefix, from zero bytes up to one short of the whole.
    for (size_t cb = 0; cb < bytes.size(); ++cb)
    {
        CPropertyList list = before;
        EXPECT_FALSE(list.Parse(bytes.data(), cb)) << cb;
        EXPECT_EQ(list, before) << cb;
    }
}

TEST(PropertyList, MalformedListsAreRefused)
{
    CPropertyList::Bytes valid = SampleList().Serialise();
    CPropertyList::Bytes trailing = valid;
    trailing.push_back(0);
    CPropertyList::Bytes badMagic = valid;
    badMagic[0] = 'X';
    // One entry "a" of kind 9.
    CPropertyList::Bytes badKind = {'V', 'P', 'L', '1', 1, 0, 0, 0, 1, 0, 0, 0, 'a', 9};
    // Two entries with the same key.
    CPropertyList::Bytes duplicate = {'V', 'P', 'L', '1', 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                      1, 0, 0, 0, 'a', 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // A run claiming more bytes than follow.
    CPropertyList::Bytes longRun = {'V', 'P', 'L', '1', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    // Each malformed list must be refused and leave a fresh list with no entries.
    for (const auto* pBytes : {&trailing, &badMagic, &badKind, &duplicate, &longRun})
    {
        CPropertyList list;
        EXPECT_FALSE(list.Parse(pBytes->data(), pBytes->size()));
        EXPECT_EQ(list.GetCount(), 0u);
    }
    CPropertyList list;
    // A null pointer with zero length is refused too.
    EXPECT_FALSE(list.Parse(nullptr, 0));
}
