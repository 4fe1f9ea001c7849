#include "Velto/identity/VeltoIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Identity, FourCharacterCodesPutTheFirstCharacterHigh)
{
    struct Case
    {
        uint32_t code;
        uint32_t expected;
    };
    const Case krgCases[] = {
        {kIdentityMakerCode, 0x48726C6Eu},       // 'H' 'r' 'l' 'n'
        {kIdentityPluginCode, 0x517A7074u},      // 'Q' 'z' 'p' 't'
        {kAuViewType, 0x61757677u},              // 'a' 'u' 'v' 'w'
        {kAuViewSubtype, 0x517A7074u},
        {kAuViewManufacturer, 0x48726C6Eu},
        {kVstUniqueId, 0x517A7074u},
        {kRtasProductId, 0x517A7074u},
        {RtasEffectTypeId(0), 0x6A636161u},      // 'jcaa'
        {RtasEffectTypeId(1), 0x6A636162u},      // 'jcab'
        {RtasEffectTypeId(2), 0x6A636163u},      // 'jcac'
    };
    for (const Case& c : krgCases)
        EXPECT_EQ(c.code, c.expected) << std::hex << c.expected;
}

TEST(Identity, SharedValuesAndFormats)
{
    EXPECT_STREQ(kszIdentityProductName, "Velto");
    EXPECT_EQ(std::string(kszIdentityShortName), std::string(kszIdentityProductName).substr(0, 4));
    EXPECT_STREQ(kszIdentityMakerName, "Harlun");
    EXPECT_EQ(kIdentityVersion, 65537);
    EXPECT_STREQ(kszIdentityVersionText, "1.0.1");
    EXPECT_EQ(kIdentityVersion, (1 << 16) + (0 << 8) + 1);
    EXPECT_TRUE(kbIdentityAcceptsMidi);
    EXPECT_FALSE(kbIdentityProducesMidi);

    const ChannelConfiguration krgExpected[] = {{1, 1}, {1, 2}, {2, 2}};
    static_assert(sizeof(ChannelConfiguration) == 4, "pairs of 16-bit counts");
    ASSERT_EQ(kcIdentityChannelConfigurations, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(krgIdentityChannelConfigurations[i].cInputs, krgExpected[i].cInputs);
        EXPECT_EQ(krgIdentityChannelConfigurations[i].cOutputs, krgExpected[i].cOutputs);
    }

    EXPECT_STREQ(kszRtasNameText, "Velto\nVelt");
    EXPECT_EQ(kRtasGroupVersion, 65537);
    EXPECT_EQ(kiRtasCategory, 4);
    EXPECT_EQ(kAuComponentVersion, 65537);
    EXPECT_EQ(kAuViewFlags, 0u);
    EXPECT_EQ(kAuViewFlagsMask, 0u);
    EXPECT_STREQ(kszStandaloneTitle, "Velto");
    EXPECT_STREQ(kszStandaloneVersionText, kszIdentityVersionText);
}

TEST(Identity, Vst)
{
    EXPECT_EQ(kVstVersion, 65537);
    EXPECT_EQ(kVstVendorVersion, 65537);
    // A host asking for the product string gets the effect name.
    EXPECT_STREQ(kszVstProductName, kszVstEffectName);
    EXPECT_STREQ(kszVstEffectName, "Velto");
    EXPECT_STREQ(kszVstVendorName, "Harlun");
    EXPECT_LT(std::strlen(kszVstVendorName), static_cast<size_t>(kcVstNameBuffer));
    EXPECT_EQ(kcVstInputs, 2);
    EXPECT_EQ(kcVstOutputs, 2);
    EXPECT_EQ(kVstFlags, 0x31);
    EXPECT_EQ(kVstCategory, 1);

    const char* const krgYes[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                  "receiveVstTimeInfo", "conformsToWindowRules"};
    const char* const krgNo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents"};
    auto answer = [](const char* szQuestion) -> int {
        for (const CanDoAnswer& a : krgVstCanDo)
            if (std::strcmp(a.szQuestion, szQuestion) == 0)
                return a.bYes ? 1 : 0;
        return -1;
    };
    for (const char* sz : krgYes)
        EXPECT_EQ(answer(sz), 1) << sz;
    for (const char* sz : krgNo)
        EXPECT_EQ(answer(sz), 0) << sz;
    EXPECT_EQ(answer("offline"), -1);
}
