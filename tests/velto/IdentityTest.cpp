/*
 * Checks the identity constants that every plugin format, the standalone build and the framework's
 * about box read: four-character codes, names, channel layouts, version numbers and the host
 * can-do answers. Each test compares the constants against literal expectations, so any edit to
 * the identity header that changes a reported value fails here.
 */
#include "Velto/identity/VeltoIdentity.h"
#include "qel/editor/CAboutDialogComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Each code must equal its characters packed with the first in the most significant byte.
// RtasEffectTypeId(n) steps only the last character, so indices 0, 1 and 2 give codes one apart.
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
    // On failure the expected code is printed in hex, which shows the mismatching byte directly.
    for (const Case& c : krgCases)
        EXPECT_EQ(c.code, c.expected) << std::hex << c.expected;
}

TEST(Identity, SharedValuesAndFormats)
{
    EXPECT_STREQ(kszIdentityProductName, "Velto");
    // The short name must be exactly the first four characters of the product name.
    EXPECT_EQ(std::string(kszIdentityShortName), std::string(kszIdentityProductName).substr(0, 4));
    EXPECT_STREQ(kszIdentityMakerName, "Harlun");
    EXPECT_TRUE(kbIdentityAcceptsMidi);
    EXPECT_FALSE(kbIdentityProducesMidi);

    const ChannelConfiguration krgExpected[] = {{1, 1}, {1, 2}, {2, 2}};
    // Fails to compile if ChannelConfiguration gains padding or wider fields.
    static_assert(sizeof(ChannelConfiguration) == 4, "pairs of 16-bit counts");
    ASSERT_EQ(kcIdentityChannelConfigurations, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(krgIdentityChannelConfigurations[i].cInputs, krgExpected[i].cInputs);
        EXPECT_EQ(krgIdentityChannelConfigurations[i].cOutputs, krgExpected[i].cOutputs);
    }

    EXPECT_STREQ(kszRtasNameText, "Velto\nVelt");
    EXPECT_EQ(kiRtasCategory, 4);
    EXPECT_EQ(kAuViewFlags, 0u);
    EXPECT_EQ(kAuViewFlagsMask, 0u);
    EXPECT_STREQ(kszStandaloneTitle, "Velto");
}

// The version is set once, as the project's version: its text is
// major.minor.patch, its number major * 65536 + minor * 256 + patch, and
// every form reports these.
TEST(Identity, EveryFormReportsTheVersionItsTextNames)
{
    int iMajor = -1;
    int iMinor = -1;
    int iPatch = -1;
    char chAfter = 0;
    // The trailing %c makes sscanf return 3 only when nothing follows the patch number: "1.2.3-x"
    // returns 4 and "1.2" returns 2.
    ASSERT_EQ(std::sscanf(kszIdentityVersionText, "%d.%d.%d%c", &iMajor, &iMinor, &iPatch, &chAfter), 3)
        << kszIdentityVersionText;
    EXPECT_GE(iMajor, 0);
    // Minor and patch each get one byte of the packed number, so each must stay below 256. For
    // example, 1.2.3 packs to 65536 + 512 + 3 = 66051.
    EXPECT_TRUE(iMinor >= 0 && iMinor < 256 && iPatch >= 0 && iPatch < 256) << kszIdentityVersionText;
    EXPECT_EQ(kIdentityVersion, (iMajor << 16) + (iMinor << 8) + iPatch);
    for (const int32_t iVersion : {kRtasGroupVersion, kAuComponentVersion, kVstVersion, kVstVendorVersion})
        EXPECT_EQ(iVersion, kIdentityVersion);
    EXPECT_STREQ(kszStandaloneVersionText, kszIdentityVersionText);
}

// The framework's about box shows the product as its identity presents it.
TEST(Identity, TheAboutBoxShowsTheProductsVersionNameAndAddresses)
{
    const juce::StringArray lines =
        juce::StringArray::fromTokens(CAboutDialogComponent::BuildText("9.8.7"), "\n", "");
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], juce::String("Version ") + kszIdentityVersionText);
    EXPECT_EQ(lines[2], "Audio engine 9.8.7");
    EXPECT_EQ(lines[4], "Velto by Harlun.");
    EXPECT_EQ(lines[8], "website: www.harlun.com");
    EXPECT_EQ(lines[9], "email: support@harlun.com");
}

TEST(Identity, Vst)
{
    // A host asking for the product string gets the effect name.
    EXPECT_STREQ(kszVstProductName, kszVstEffectName);
    EXPECT_STREQ(kszVstEffectName, "Velto");
    EXPECT_STREQ(kszVstVendorName, "Harlun");
    // Strictly less than, so the name and its terminator both fit the buffer.
    EXPECT_LT(std::strlen(kszVstVendorName), static_cast<size_t>(kcVstNameBuffer));
    EXPECT_EQ(kcVstInputs, 2);
    EXPECT_EQ(kcVstOutputs, 2);
    EXPECT_EQ(kVstFlags, 0x31);
    EXPECT_EQ(kVstCategory, 1);

    const char* const krgYes[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                  "receiveVstTimeInfo", "conformsToWindowRules"};
    const char* const krgNo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents"};
    // Returns 1 for a listed yes and 0 for a listed no. It returns -1 when the question is absent,
    // which tells an explicit no apart from an unlisted question such as "offline".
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
