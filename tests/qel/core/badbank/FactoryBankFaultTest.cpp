// A product whose built-in factory bank holds a program instead of a bank:
// the fault of the program's data fails the core's construction, and the
// core still holds a usable bank of new programs.
#include "qel/core/CoreFixture.h"

#include "qel/log/qel_language.h"

TEST_F(CoreFixture, FactoryBankWhoseRootIsNotABankFailsTheConstruction)
{
    ::testing::internal::CaptureStdout();
    auto pCore = MakeCore();
    EXPECT_EQ(std::string(GetLanguageString(10007)) + "\n", ::testing::internal::GetCapturedStdout());
    RunPostedMessages();
    EXPECT_EQ(std::vector<std::string>{GetLanguageString(10002)}, s_vShown);
    ASSERT_EQ(4, pCore->GetProgramCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(juce::String(GetLanguageString(10004)), pCore->getProgramName(i)) << i;
    EXPECT_EQ(0, pCore->getCurrentProgram());
}
