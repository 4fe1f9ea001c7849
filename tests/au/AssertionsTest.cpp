// The Audio Unit form is the one built with the framework's assertions: its
// core reports what only the standalone application may do, and its channel
// counts hold in every layout the unit offers.
#include "au/CoreUnitHost.h"

#include "Velto/identity/VeltoIdentity.h"
#include "qel/core/ICommandHandler.h"

#include <algorithm>

// The largest input count and the largest output count are taken separately, so they may come from
// different configurations; each must equal the maximum the build declares.
TEST(AudioUnitAssertions, TheFormatMaximaAreTheIdentitysLargestConfiguration)
{
    int cInputs = 0, cOutputs = 0;
    for (const ChannelConfiguration& configuration : krgIdentityChannelConfigurations)
    {
        cInputs = std::max(cInputs, int(configuration.cInputs));
        cOutputs = std::max(cOutputs, int(configuration.cOutputs));
    }
    EXPECT_EQ(cInputs, JucePlugin_MaxNumInputChannels);
    EXPECT_EQ(cOutputs, JucePlugin_MaxNumOutputChannels);
}

// For each configuration the unit is opened, initialised and rendered in four blocks of 512 frames
// while stderr is captured, so any assertion printed during rendering fails that case. The core is
// then reached through the unit's storage and sent command 100019, whose printed assertion must
// name the core-commands source file and the standalone window check.
TEST_F(CoreUnitHost, TheAudioSetUpCommandIsReportedAndBlocksAssertNothing)
{
    for (const ChannelConfiguration& configuration : krgIdentityChannelConfigurations)
    {
        testing::internal::CaptureStderr();
        ComponentInstance unit = OpenUnit(uint32_t(configuration.cInputs), uint32_t(configuration.cOutputs));
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(AudioUnitInitialize(unit), kAUNoErr);
        CHostBuffers output(uint32_t(configuration.cOutputs), false, 512);
        for (int iBlock = 0; iBlock < 4; ++iBlock)
            ASSERT_EQ(Render(unit, output, 512), kAUNoErr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "")
            << configuration.cInputs << " in, " << configuration.cOutputs << " out";

        auto* pCommands =
            dynamic_cast<ICommandHandler*>(static_cast<JuceAU*>(static_cast<ComponentBase*>(unit->pStorage))->GetCore());
        ASSERT_NE(pCommands, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(pCommands->HandleCommand(100019, 0));
        const std::string strPrinted = testing::internal::GetCapturedStderr();
        // rfind from position 0 matches only at the start, so the output must begin with the
        // assertion prefix, not merely contain it.
        EXPECT_EQ(strPrinted.rfind("qel_assert failed at ", 0), 0u) << strPrinted;
        EXPECT_NE(strPrinted.find("qel/plugin/CQELCoreCommands.cpp::"), std::string::npos) << strPrinted;
        EXPECT_NE(strPrinted.find("\nassert = m_pStandaloneWindow != nullptr\n"), std::string::npos) << strPrinted;
        EXPECT_EQ(CloseComponent(unit), kAUNoErr);
    }
}
