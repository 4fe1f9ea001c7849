/*
 * Checks that CChannelManager keeps channel names and stereo flags, and how it treats long names
 * and indices out of range.
 */
#include "qel/channel/CChannelManager.h"

#include <gtest/gtest.h>

#include <string>

TEST(ChannelManager, KeepsNamesAndStereoFlags)
{
    CChannelManager channels;
    EXPECT_EQ(channels.GetChannelCount(), 0);
    EXPECT_TRUE(channels.AddChannel("1", true));
    EXPECT_TRUE(channels.AddChannel(std::string(70, 'n').c_str(), false));
    EXPECT_EQ(channels.GetChannelCount(), 2);

    // The 70-character name comes back cut to 63 characters in the 64-byte buffer; indices -1 and
    // 2 leave the buffer as the last good read left it.
    char szName[64] = "untouched";
    channels.GetChannelName(1, szName);
    EXPECT_EQ(std::string(szName), std::string(63, 'n'));
    channels.GetChannelName(0, szName);
    EXPECT_STREQ(szName, "1");
    channels.GetChannelName(-1, szName);
    channels.GetChannelName(2, szName);
    EXPECT_STREQ(szName, "1");

    EXPECT_TRUE(channels.IsStereoPair(0));
    EXPECT_FALSE(channels.IsStereoPair(1));
    EXPECT_FALSE(channels.IsStereoPair(2));
    EXPECT_FALSE(channels.IsStereoPair(-1));
}
