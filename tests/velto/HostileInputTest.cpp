// Inputs found by fuzzing the readers, fed to the program store the way a host
// chunk or a preset file reaches it: none may crash or hang, a refused one
// changes nothing, and the bank can still be saved afterwards.
#include "ProductRig.h"

#include "Velto/data/FactoryBank.h"
#include "qel/state/BinaryXml.h"
#include "support/ProgramStoreSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
std::string ReadInput(const char* szName)
{
    std::ifstream file(std::string(VELTO_TEST_DATA_DIR) + "/hostile/" + szName, std::ios::binary);
    EXPECT_TRUE(file.good()) << szName;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The input as a chunk: as it stands when it is one, else wrapped in one.
juce::MemoryBlock AsChunk(const std::string& strInput)
{
    return ::AsChunk(strInput.data(), strInput.size());
}

StoreState Snapshot(CProductRig& rig)
{
    return ::Snapshot(rig.m_Programs, rig.m_Parameters);
}

// The factory bank with program 5 current and both file names set.
std::unique_ptr<CProductRig> RigWithBank()
{
    auto rig = std::make_unique<CProductRig>();
    EXPECT_TRUE(rig->LoadBankText(g_szFactoryBank, g_cchFactoryBank, nullptr));
    rig->m_Programs.SelectProgram(5);
    EXPECT_TRUE(rig->m_Programs.ApplyCurrentProgram(true));
    rig->m_Programs.SetBankFileName("/home/user/bank.xml");
    rig->m_Programs.SetProgramFileName("/home/user/program.xml");
    return rig;
}

// The saved bank read back, null when saving or reading fails.
std::unique_ptr<juce::XmlElement> SavedBank(CProgramManager& programs)
{
    int cb = 0;
    void* p = nullptr;
    if (!programs.GetBankData(&cb, &p))
        return nullptr;
    auto bank = XmlFromBinary(p, static_cast<size_t>(cb));
    std::free(p);
    return bank;
}

bool ApplyProgramChunk(CProgramManager& programs, const juce::MemoryBlock& chunk)
{
    programs.SetCurrentProgramData(static_cast<int>(chunk.getSize()), chunk.getData());
    return programs.ApplyCurrentProgram(true);
}
}

TEST(HostileInput, RefusedBanksAndProgramsChangeNothingAndTheBankStillSaves)
{
    const char* rgszInputs[] = {
        "bank-program-with-text-and-elements.xml",
        "program-with-text-and-elements.xml",
        "chunk-instruction-then-text.bin",
        "bank-instruction-then-text.xml",
        "chunk-overlong-zero-instruction-then-text.bin",
        "self-referencing-entity.xml",
        "bank-with-unappliable-program.xml",
        "chunk-empty-count.bin",
    };
    for (const char* szInput : rgszInputs)
    {
        SCOPED_TRACE(szInput);
        const juce::MemoryBlock chunk = AsChunk(ReadInput(szInput));
        auto rig = RigWithBank();
        const StoreState before = Snapshot(*rig);

        EXPECT_FALSE(rig->m_Programs.LoadBank(static_cast<int>(chunk.getSize()), chunk.getData()));
        EXPECT_TRUE(Snapshot(*rig) == before) << "bank load";
        EXPECT_FALSE(ApplyProgramChunk(rig->m_Programs, chunk));
        EXPECT_TRUE(Snapshot(*rig) == before) << "program chunk";

        const auto bank = SavedBank(rig->m_Programs);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->getNumChildElements(), 24);
    }
}

TEST(HostileInput, ARefusedProgramInAnEmptySlotLeavesItEmpty)
{
    CProductRig rig;
    const juce::MemoryBlock chunk = AsChunk(ReadInput("chunk-empty-count.bin"));
    EXPECT_FALSE(ApplyProgramChunk(rig.m_Programs, chunk));
    int cb = -1;
    const void* p = nullptr;
    ASSERT_TRUE(rig.m_Programs.GetCurrentProgramData(&cb, &p));
    EXPECT_EQ(cb, 0);
    // Blobs the store never applied do not keep the bank from being saved:
    // one that does not read is written as a program of defaults.
    rig.m_Programs.SetProgramName(0, "Kept name");
    rig.m_Programs.SetCurrentProgramData(static_cast<int>(chunk.getSize()), chunk.getData());
    const auto bank = SavedBank(rig.m_Programs);
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->getChildElement(0), nullptr);
    EXPECT_EQ(bank->getChildElement(0)->getStringAttribute("Name"), "Kept name");
    EXPECT_NE(bank->getChildElement(0)->getChildByName("Parameters"), nullptr);
}

TEST(HostileInput, NamesThatEncodeNoCharacterReadAsReplacementCharacters)
{
    const char* rgszInputs[] = {
        "program-name-raw-surrogate.xml",
        "program-name-surrogate-reference.xml",
        "program-name-overlong-less-than.xml",
    };
    for (const char* szInput : rgszInputs)
    {
        SCOPED_TRACE(szInput);
        CProductRig rig;
        ASSERT_TRUE(ApplyProgramChunk(rig.m_Programs, AsChunk(ReadInput(szInput))));
        char szName[24] = {};
        rig.m_Programs.GetCurrentProgramName(szName);
        EXPECT_STREQ(szName, "\xef\xbf\xbd");

        // Saved and loaded elsewhere, the name is still the one character.
        rig.m_Programs.StoreCurrentProgram(true);
        int cb = 0;
        void* p = nullptr;
        ASSERT_TRUE(rig.m_Programs.GetBankData(&cb, &p));
        CProductRig elsewhere;
        EXPECT_TRUE(elsewhere.m_Programs.LoadBank(cb, p));
        std::free(p);
        elsewhere.m_Programs.GetProgramName(0, szName);
        EXPECT_STREQ(szName, "\xef\xbf\xbd");
    }
}

TEST(HostileInput, AValueWithAHugeExponentIsOutOfRangeAndTakesTheDefault)
{
    CProductRig rig;
    rig.SetNormalised(pi_inputGain, 0.25f);
    ASSERT_TRUE(ApplyProgramChunk(rig.m_Programs, AsChunk(ReadInput("program-value-huge-exponent.xml"))));
    EXPECT_EQ(rig.m_Parameters.GetNormalisedValue(pi_inputGain), rig.m_Parameters.GetDefaultValue(pi_inputGain));
}
