/*
 * Tests the program manager of the test host from end to end. The first part covers the binary XML
 * block, which is a four-byte magic, a four-byte text byte count and then the text. Further tests
 * cover how programs and banks are written and read back, which origins and versions are refused
 * and which message is left pending, and how empty slots, unreadable values and internal blocks
 * are handled. Helpers build blocks and program or bank texts, wrap LoadBank and
 * SetCurrentProgramData followed by ApplyCurrentProgram, and read names, current blobs and the
 * pending message captured from stdout. Every test builds its own CTestHost, so no state carries
 * over between them.
 */
#include "TestProduct.h"

#include "qel/log/qel_language.h"
#include "qel/state/BinaryXml.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// A block in the binary XML form around the given text.
juce::MemoryBlock Block(const std::string& strText, bool bTrailingZero = false, uint32_t uMagic = 0x21324356)
{
    // The header is the magic and then the text's byte count, each copied as 4 raw bytes in host
    // byte order. The count never includes the optional trailing zero.
    juce::MemoryBlock block;
    block.append(&uMagic, 4);
    const uint32_t cch = static_cast<uint32_t>(strText.size());
    block.append(&cch, 4);
    block.append(strText.data(), strText.size());
    // The zero byte comes after the counted text, so a reader that takes this block must tolerate
    // one byte more than the count covers.
    if (bTrailingZero)
        block.append("", 1);
    return block;
}

std::string BlockText(const void* pData, int cbData)
{
    // A block shorter than its 8-byte header gives a marker text instead of reading past the end.
    if (cbData < 8)
        return "<short>";
    // Skips the 8-byte header and takes every remaining byte, whatever count the header holds.
    return std::string(static_cast<const char*>(pData) + 8, static_cast<size_t>(cbData - 8));
}

std::string CurrentBlobText(CProgramManager& programs)
{
    // The const pointer returned here is never freed by the tests, unlike the results of
    // GetProgramData and GetBankData, which they release with std::free.
    int cb = 0;
    const void* p = nullptr;
    programs.GetCurrentProgramData(&cb, &p);
    return BlockText(p, cb);
}

std::string ProgramText(const std::string& strName, const std::string& strParameters,
                        const std::string& strHead = "Version=\"1\" Application=\"Velto\"")
{
    // For example, the name A and the parameters Gain="0.5" give <Program Version="1"
    // Application="Velto" Name="A"><Parameters Gain="0.5"/></Program>. The default head carries
    // the version and application a program needs in order to be applied.
    return "<Program " + strHead + " Name=\"" + strName + "\"><Parameters " + strParameters + "/></Program>";
}

std::string BankText(int cPrograms, const std::string& strBankHead)
{
    std::string strText = "<Bank " + strBankHead + ">";
    // Program i is named Pi with gain 0.(i+1): P0 has Gain 0.1 and P2 has Gain 0.3. The applied
    // gain therefore shows which program became current.
    for (int i = 0; i < cPrograms; ++i)
        strText += ProgramText("P" + std::to_string(i), "Gain=\"0." + std::to_string(i + 1) + "\"");
    return strText + "</Bank>";
}

bool LoadBank(CTestHost& host, const std::string& strText)
{
    // The block has the default magic and no trailing zero.
    const juce::MemoryBlock block = Block(strText);
    return host.m_Programs.LoadBank(static_cast<int>(block.getSize()), block.getData());
}

bool ApplyProgramText(CTestHost& host, const std::string& strText)
{
    const juce::MemoryBlock block = Block(strText);
    // The result of SetCurrentProgramData is ignored; only the apply decides what the helper
    // returns.
    host.m_Programs.SetCurrentProgramData(static_cast<int>(block.getSize()), block.getData());
    return host.m_Programs.ApplyCurrentProgram(true);
}

std::string Name(CProgramManager& programs, int iIndex)
{
    // The buffer is prefilled so that a call which writes nothing leaves the text untouched. 24
    // bytes hold the longest name these tests expect, 23 bytes plus the terminator.
    char sz[24] = "untouched";
    programs.GetProgramName(iIndex, sz);
    return sz;
}

// The pending message as the user would read it, "" for none.
std::string Pending(CTestHost& host)
{
    // Report(false) prints the pending message to stdout, and the capture turns that output into
    // the returned string. The tests also call this helper just to discard a message before the
    // step they check.
    testing::internal::CaptureStdout();
    host.m_Messages.Report(false);
    return testing::internal::GetCapturedStdout();
}

std::string MessageLine(int iId)
{
    // The expected output is the language string for the id followed by a newline.
    return std::string(GetLanguageString(iId)) + "\n";
}
}

TEST(BinaryXml, BlocksHaveExactBytesAndNoTerminator)
{
    juce::XmlElement program("Program");
    // The name holds an ampersand and quotes, so the expected text checks that both are escaped.
    program.setAttribute("Name", "A&B \"1\"");
    juce::MemoryBlock block;
    ASSERT_TRUE(XmlToBinary(program, block));
    const std::string strText = "<Program Name=\"A&amp;B &quot;1&quot;\"/>";
    // The count is compared as its first byte followed by three zero bytes, the layout of a
    // little-endian machine. This works only because the text is shorter than 256 bytes.
    const unsigned char rgHeader[8] = {'V', 'C', '2', '!', static_cast<unsigned char>(strText.size()), 0, 0, 0};
    // The block is exactly header plus text, with no terminator after it.
    ASSERT_EQ(block.getSize(), 8 + strText.size());
    EXPECT_EQ(std::memcmp(block.getData(), rgHeader, 8), 0);
    EXPECT_EQ(BlockText(block.getData(), static_cast<int>(block.getSize())), strText);
    // The one-line text matches the block's body character for character.
    EXPECT_EQ(XmlToOneLineText(program), juce::String(strText));
}

TEST(BinaryXml, ReadingAcceptsATrailingZeroAndRefusesBadHeaders)
{
    const std::string strText = "<Program Name=\"x\"/>";
    struct Case
    {
        const char* szWhat;
        juce::MemoryBlock block;
        bool bReads;
    };
    juce::MemoryBlock longCount = Block(strText);
    // Counts are patched in place in the second 32-bit word of the header.
    static_cast<uint32_t*>(longCount.getData())[1] = 0xffffffffu;
    juce::MemoryBlock zeroCount = Block(strText);
    static_cast<uint32_t*>(zeroCount.getData())[1] = 0;
    juce::MemoryBlock shortCount = Block(strText);
    static_cast<uint32_t*>(shortCount.getData())[1] = 5;
    // Reading needs the right magic, a nonzero count that covers the whole text, and well-formed
    // XML. A count larger than the block is tolerated, and so is one trailing zero byte.
    const Case rgCases[] = {
        {"plain", Block(strText), true},
        {"trailing zero", Block(strText, true), true},
        {"count beyond the block", longCount, true},
        {"count 0", zeroCount, false},
        {"count cuts the text", shortCount, false},
        {"unclosed element", Block("<Bank><Program Name=\"x\"/>"), false},
        {"wrong magic", Block(strText, false, 0x21324357), false},
        {"header only", Block(""), false},
        {"not XML", Block("VC2! garbage"), false},
    };
    for (const Case& c : rgCases)
    {
        // The size is passed here as size_t, while the manager's calls take an int.
        const auto element = XmlFromBinary(c.block.getData(), c.block.getSize());
        EXPECT_EQ(element != nullptr, c.bReads) << c.szWhat;
        if (element != nullptr)
        {
            EXPECT_EQ(element->getStringAttribute("Name"), "x") << c.szWhat;
        }
    }
    // Both a null pointer with a nonzero size and a block no longer than its magic give null.
    EXPECT_EQ(XmlFromBinary(nullptr, 40), nullptr);
    EXPECT_EQ(XmlFromBinary("VC2!", 4), nullptr);

    // Text that is not UTF-8 reads one byte per character.
    const auto latin = XmlFromBinary(Block("<P Name=\"Caf\xe9\"/>").getData(), Block("<P Name=\"Caf\xe9\"/>").getSize());
    ASSERT_NE(latin, nullptr);
    // The single byte 0xe9 is not valid UTF-8 here, so it is read as one character and comes back
    // in its two-byte UTF-8 form.
    EXPECT_EQ(latin->getStringAttribute("Name"), juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9")));
}

TEST(ProgramManager, ProgramXmlHasExactNamesAndNumbers)
{
    CTestHost host;
    CProgramManager& programs = host.m_Programs;
    // A value with nine significant digits shows that the written text keeps enough digits to read
    // back the same float.
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.909098983f);
    host.m_Parameters.SetParameterValue(0, tp_mode, 0.5f);
    host.m_Parameters.SetParameterValue(0, tp_time, 0.125f);
    host.m_Parameters.SetParameterValue(0, tp_mix, 0.0f);
    programs.SetProgramName(0, "Init");
    // Storing writes the current values and the slot's name into the current slot's blob.
    ASSERT_TRUE(programs.StoreCurrentProgram(true));
    EXPECT_EQ(CurrentBlobText(programs),
              ProgramText("Init", "Gain=\"0.909098983\" Mode=\"0.5\" Time=\"0.125\" Mix=\"0\""));

    int cb = 0;
    void* p = nullptr;
    ASSERT_TRUE(programs.GetProgramData(&cb, &p));
    EXPECT_EQ(BlockText(p, cb), CurrentBlobText(programs));
    std::free(p);
    // A null size pointer makes GetProgramData fail.
    EXPECT_FALSE(programs.GetProgramData(nullptr, &p));

    struct Case
    {
        float fValue;
        const char* szText;
    };
    // Floats are written with up to nine significant digits and no trailing zeros. Whole numbers
    // have no decimal point, 0.1f shows as 0.100000001, and very small values take exponent form.
    const Case rgNumbers[] = {{0.0f, "0"},           {1.0f, "1"},
                              {0.5f, "0.5"},         {0.1f, "0.100000001"},
                              {1e-7f, "1.00000001e-07"}, {0.333333343f, "0.333333343"}};
    for (const Case& c : rgNumbers)
        EXPECT_EQ(CProgramManager::FormatValue(c.fValue), juce::String(c.szText));
}

TEST(ProgramManager, StoredValuesReadBackBitForBit)
{
    CTestHost host;
    // The sequence is seeded with the bit pattern of 1.0f.
    uint32_t uBits = 0x3f800000u;
    for (int i = 0; i < 2000; ++i)
    {
        // A linear congruential step makes the 2000 values the same on every run.
        uBits = uBits * 1664525u + 1013904223u;
        float fValue;
        // The bit patterns run from 0x30000000 up to, but not including, the pattern of 1.0f.
        // Every value is therefore a positive finite float below 1 and a valid normalised value.
        const uint32_t uInRange = 0x30000000u + uBits % (0x3f800000u - 0x30000000u);
        std::memcpy(&fValue, &uInRange, 4);
        host.m_Parameters.SetParameterValue(0, tp_gain, fValue);
        // The loop stores, overwrites the gain with 1.0 and then applies. The applied gain must
        // equal the stored float exactly, so FormatValue has to keep every bit.
        host.m_Programs.StoreCurrentProgram(true);
        host.m_Parameters.SetParameterValue(0, tp_gain, 1.0f);
        ASSERT_TRUE(host.m_Programs.ApplyCurrentProgram(true));
        ASSERT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), fValue) << CProgramManager::FormatValue(fValue);
    }
}

TEST(ProgramManager, BankRoundTripKeepsEveryProgram)
{
    // The second argument is set in every test that uses tp_key or tp_tag.
    CTestHost source(4, true);
    CProgramManager& programs = source.m_Programs;
    for (int i = 0; i < 4; ++i)
    {
        programs.SelectProgram(i);
        programs.SetProgramName(i, ("Program " + std::to_string(i)).c_str());
        source.m_Parameters.SetParameterValue(0, tp_gain, 0.1f * static_cast<float>(i));
        source.m_Parameters.SetParameterValue(0, tp_mix, 1.0f - 0.2f * static_cast<float>(i));
        const int32_t iKey = 100 + i;
        // Internal values are raw bytes set by size: a 4-byte integer key and a 6-byte tag whose
        // last byte differs per program.
        source.m_Parameters.SetInternalParameterValue(tp_key, 4, &iKey);
        const unsigned char rgTag[6] = {1, 2, 3, 4, 5, static_cast<unsigned char>(i)};
        source.m_Parameters.SetInternalParameterValue(tp_tag, 6, rgTag);
        programs.StoreCurrentProgram(true);
    }
    // Slot 2 is made current and applied before the bank is taken, so the bank records
    // CurrentProgram 2.
    programs.SelectProgram(2);
    programs.ApplyCurrentProgram(true);

    int cb = 0;
    void* p = nullptr;
    ASSERT_TRUE(programs.GetBankData(&cb, &p));
    const std::string strBank = BlockText(p, cb);
    // rfind at position 0 checks that the bank text starts with this prefix. Internal values
    // follow the exposed ones: the key as a decimal and the tag as an encoded block.
    EXPECT_EQ(strBank.rfind("<Bank Version=\"1\" Application=\"Velto\" CurrentProgram=\"2\"><Program Version=\"1\" "
                            "Application=\"Velto\" Name=\"Program 0\"><Parameters Gain=\"0\" Mode=\"0\" Time=\"0\" "
                            "Mix=\"1\" Key=\"100\" Tag=\"",
                            0),
              0u)
        << strBank;

    CTestHost target(4, true);
    // The target loads the same block and applies the bank's current program, so its key reads
    // 102, the key of program 2.
    ASSERT_TRUE(target.m_Programs.LoadBank(cb, p));
    std::free(p);
    EXPECT_EQ(target.m_Programs.GetCurrentProgram(), 2);
    EXPECT_EQ(ExposedValues(target.m_Parameters), ExposedValues(source.m_Parameters));
    int32_t iKey = 0;
    target.m_Parameters.GetInternalParameterValue(tp_key, 4, &iKey);
    EXPECT_EQ(iKey, 102);
    EXPECT_EQ(std::memcmp(target.m_Parameters.GetInternalParameterData(tp_tag),
                          source.m_Parameters.GetInternalParameterData(tp_tag), 6),
              0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Name(target.m_Programs, i), "Program " + std::to_string(i));
    // Loading a bank leaves the current program unmodified.
    EXPECT_FALSE(target.m_Programs.IsModified());
}

TEST(ProgramManager, EmptySlotsAreWrittenAsDefaultPrograms)
{
    // Only slot 0 is stored, so slots 1 and 2 stay empty.
    CTestHost host(3);
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.25f);
    host.m_Programs.SetProgramName(0, "Only");
    host.m_Programs.StoreCurrentProgram(true);

    int cb = 0;
    void* p = nullptr;
    ASSERT_TRUE(host.m_Programs.GetBankData(&cb, &p));
    const auto bank = XmlFromBinary(p, static_cast<size_t>(cb));
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->getNumChildElements(), 3);
    // An empty slot is written as a program with an empty name and the default values.
    EXPECT_EQ(XmlToOneLineText(*bank->getChildElement(2)),
              juce::String(ProgramText("", "Gain=\"0.833333313\" Mode=\"0\" Time=\"0.125\" Mix=\"1\"")));

    CTestHost target(3);
    ASSERT_TRUE(target.m_Programs.LoadBank(cb, p));
    std::free(p);
    target.m_Programs.SelectProgram(1);
    ASSERT_TRUE(target.m_Programs.ApplyCurrentProgram(true));
    // Selecting a slot that was empty in the bank applies those defaults: 60/72 for gain and 1 for
    // mix.
    EXPECT_EQ(target.m_Parameters.GetNormalisedValue(tp_gain), 60.0f / 72.0f);
    EXPECT_EQ(target.m_Parameters.GetNormalisedValue(tp_mix), 1.0f);
}

TEST(ProgramManager, LoadingABankFillsSlotsInOrder)
{
    struct Case
    {
        const char* szWhat;
        int cPrograms;
        const char* szHead;
        int iCurrent;
        int cFilled;
    };
    // iCurrent is CurrentProgram clamped to 0..3, so 99 gives 3 and -3 gives 0, and a missing
    // CurrentProgram gives 0. cFilled is the number of bank programs up to the slot count; slots
    // past it keep the name old. The application name matches in any letter case, and a bank
    // without a version is accepted.
    const Case rgCases[] = {
        {"current beyond the slots", 4, "Version=\"1\" Application=\"Velto\" CurrentProgram=\"99\"", 3, 4},
        {"negative current", 4, "Version=\"1\" Application=\"Velto\" CurrentProgram=\"-3\"", 0, 4},
        {"more programs than slots", 30, "Version=\"1\" Application=\"Velto\" CurrentProgram=\"1\"", 1, 4},
        {"fewer programs than slots", 2, "Version=\"1\" Application=\"Velto\" CurrentProgram=\"1\"", 1, 2},
        {"other letter case, no version", 4, "Application=\"velto\"", 0, 4},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        CTestHost host(4);
        for (int i = 0; i < 4; ++i)
            host.m_Programs.SetProgramName(i, "old");
        ASSERT_TRUE(LoadBank(host, BankText(c.cPrograms, c.szHead)));
        EXPECT_EQ(host.m_Programs.GetCurrentProgram(), c.iCurrent);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Name(host.m_Programs, i), i < c.cFilled ? "P" + std::to_string(i) : "old");
        // Program i has gain 0.1*(i+1), so CurrentProgram 99, clamped to slot 3, leaves a gain of
        // 0.4.
        EXPECT_FLOAT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.1f * static_cast<float>(c.iCurrent + 1));
        // A bank that loads leaves no message pending.
        EXPECT_EQ(Pending(host), "");
    }
}

TEST(ProgramManager, ForeignOrNewerBanksChangeNothing)
{
    struct Case
    {
        const char* szHead;
        int iMessage;
    };
    // A bank from another application, or from one that is not named, gives message 10005. A newer
    // version gives 10006.
    const Case rgCases[] = {
        {"Version=\"1\" Application=\"Other\"", 10005},
        {"Version=\"1\"", 10005},
        {"Version=\"2\" Application=\"Velto\"", 10006},
    };
    for (const Case& c : rgCases)
    {
        CTestHost host(4);
        host.m_Programs.SetProgramName(0, "kept");
        EXPECT_FALSE(LoadBank(host, BankText(2, c.szHead)));
        EXPECT_EQ(Name(host.m_Programs, 0), "kept");
        // No parameter change was recorded, and slot 0 keeps its name.
        EXPECT_TRUE(host.m_vChanges.empty());
        EXPECT_EQ(Pending(host), MessageLine(c.iMessage)) << c.szHead;
    }
    CTestHost host(4);
    // Text that is not XML fails without leaving a message.
    EXPECT_FALSE(LoadBank(host, "<Bank"));
    EXPECT_EQ(Pending(host), "");
}

TEST(ProgramManager, ApplyingAProgramChecksItsOriginAndForm)
{
    struct Case
    {
        const char* szWhat;
        std::string strText;
        bool bApplies;
        int iMessage;
    };
    const std::string strParameters = "Gain=\"0.25\" Mode=\"1\" Time=\"0.5\" Mix=\"0.75\"";
    // The message ids are 10005 for another application, 10006 for a newer version, 10007 for a
    // missing version or the wrong form, and 0 for none.
    const Case rgCases[] = {
        {"current version", ProgramText("Good", strParameters), true, 0},
        {"other product", ProgramText("X", strParameters, "Version=\"1\" Application=\"Other\""), false, 10005},
        {"newer version", ProgramText("X", strParameters, "Version=\"2\" Application=\"Velto\""), false, 10006},
        {"no version", ProgramText("X", strParameters, "Application=\"Velto\""), false, 10007},
        {"not a program", "<Bank Version=\"1\" Application=\"Velto\"/>", false, 10007},
        {"no parameters", "<Program Version=\"1\" Application=\"Velto\" Name=\"Bare\"/>", false, 10007},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        CTestHost host(4);
        host.m_Parameters.SetParameterValue(0, tp_gain, 0.9f);
        // Each case starts marked modified, so an apply that succeeds must clear the flag and a
        // refused one must keep it.
        host.m_Programs.SetModified();
        // The names are cleared so that only the name reported by this apply is seen.
        host.m_vNames.clear();
        EXPECT_EQ(ApplyProgramText(host, c.strText), c.bApplies);
        EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), c.bApplies ? 0.25f : 0.9f);
        EXPECT_EQ(host.m_Programs.IsModified(), !c.bApplies);
        EXPECT_EQ(Pending(host), c.iMessage != 0 ? MessageLine(c.iMessage) : "");
        if (c.bApplies)
        {
            EXPECT_EQ(host.m_vNames, std::vector<std::string>{"Good"});
            EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_time), 0.5f);
        }
    }
    // A refused program leaves its slot as it was, name and blob, even when
    // it was refused after its name was read.
    CTestHost host(4);
    // Slot 0 first takes a program that applies. A program with no Parameters element is then
    // refused after its name was read.
    host.m_Programs.SetProgramName(0, "Kept");
    ApplyProgramText(host, ProgramText("Kept", strParameters));
    const std::string strKept = CurrentBlobText(host.m_Programs);
    EXPECT_FALSE(ApplyProgramText(host, "<Program Version=\"1\" Application=\"Velto\" Name=\"Bare\"/>"));
    EXPECT_EQ(Name(host.m_Programs, 0), "Kept");
    // The blob is compared as text, so the stored bytes themselves are unchanged.
    EXPECT_EQ(CurrentBlobText(host.m_Programs), strKept);
}

TEST(ProgramManager, MissingOrUnreadableValuesTakeTheirDefaults)
{
    CTestHost host(4, true);
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.1f);
    host.m_Parameters.SetParameterValue(0, tp_time, 0.9f);
    host.m_Parameters.SetParameterValue(0, tp_mix, 0.1f);
    const int32_t iKey = 3;
    host.m_Parameters.SetInternalParameterValue(tp_key, 4, &iKey);
    // NaN and infinity are not taken, Mode 1 is taken, Time is missing, Tag cannot be read, and
    // Extra matches no parameter. Every value not taken falls back to its default instead of
    // keeping the value set above.
    ASSERT_TRUE(ApplyProgramText(host, ProgramText("Sparse", "Gain=\"nan\" Mode=\"1\" Mix=\"inf\" Tag=\"2.AAA\" Extra=\"5\"")));
    // The defaults are 60/72 for gain, 0.125 for time, 1 for mix, 7 for the key and a zeroed tag.
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 60.0f / 72.0f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mode), 1.0f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_time), 0.125f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mix), 1.0f);
    int32_t iRead = 0;
    host.m_Parameters.GetInternalParameterValue(tp_key, 4, &iRead);
    EXPECT_EQ(iRead, 7);
    const unsigned char rgZeros[6] = {};
    EXPECT_EQ(std::memcmp(host.m_Parameters.GetInternalParameterData(tp_tag), rgZeros, 6), 0);
}

// A block's text carries its byte count before its characters, and JUCE
// sizes the block by that count before it reads one character: a count that
// is not the parameter's size, or more than the characters can fill, is an
// unreadable value and gives the default, whatever memory it would ask for.
TEST(ProgramManager, InternalBlockTextsAreReadOnlyWhenTheirCountFits)
{
    const unsigned char rgTag[6] = {1, 2, 3, 4, 5, 6};
    const std::string strGood = juce::MemoryBlock(rgTag, sizeof rgTag).toBase64Encoding().toStdString();
    // JUCE writes the count, a full stop and then the characters. strCharacters keeps everything
    // after the first full stop.
    const std::string strCharacters = strGood.substr(strGood.find('.') + 1);
    struct Case
    {
        const char* szWhat;
        std::string strTag;
        bool bRead;
    };
    // Only the text as written is read. A count that is not exactly 6, carries a sign, is missing
    // or needs more characters than are given yields a zeroed tag and no message.
    const Case rgCases[] = {
        {"as written", strGood, true},
        {"count near SIZE_MAX", "-1." + strCharacters, false},
        {"negative count", "-6." + strCharacters, false},
        {"count beyond an int", "18446744073709551615." + strCharacters, false},
        {"count near INT_MAX", "2147483647." + strCharacters, false},
        {"signed count", "+6." + strCharacters, false},
        {"no count", "." + strCharacters, false},
        {"more than the characters fill", "6.AA", false},
        {"no characters", "6.", false},
        {"no full stop", "6", false},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        CTestHost host(4, true);
        const unsigned char rgOld[6] = {9, 9, 9, 9, 9, 9};
        host.m_Parameters.SetInternalParameterValue(tp_tag, 6, rgOld);
        // Even with the huge counts the apply must not throw and must still succeed; the tag
        // simply takes its default.
        EXPECT_NO_THROW(EXPECT_TRUE(ApplyProgramText(host, ProgramText("T", "Tag=\"" + c.strTag + "\""))));
        const unsigned char rgZeros[6] = {};
        // The old 9s are never kept: an unreadable tag becomes zeros.
        EXPECT_EQ(std::memcmp(host.m_Parameters.GetInternalParameterData(tp_tag), c.bRead ? rgTag : rgZeros, 6), 0);
        EXPECT_EQ(Pending(host), "");
    }
}

// A slot keeps what its program applies, read when the slot was set: by a
// bank, by storing the edited values or from a host's data. Selecting it
// then reads no XML, so a program change on the audio thread allocates and
// frees nothing.
TEST(ProgramManager, SelectingAProgramAppliesValuesReadWhenItsSlotWasSet)
{
    CTestHost host(4, true);
    // The recording vectors are reserved up front, so their growth stays out of the allocation
    // counts below.
    host.m_vChanges.reserve(64);
    host.m_vHostNotified.reserve(64);
    host.m_vNames.reserve(64);
    const unsigned char rgTag[6] = {1, 2, 3, 4, 5, 6};
    const std::string strTag = juce::MemoryBlock(rgTag, sizeof rgTag).toBase64Encoding().toStdString();
    // Slot 0 is set by a bank, slot 1 by storing edited values, and slot 2 by host data with an
    // unreadable Mix.
    ASSERT_TRUE(LoadBank(host, "<Bank Version=\"1\" Application=\"Velto\" CurrentProgram=\"0\">"
                                   + ProgramText("Bank", "Gain=\"0.25\" Mode=\"1\" Key=\"12\" Tag=\"" + strTag + "\"")
                                   + "</Bank>"));
    host.m_Programs.SelectProgram(1);
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.5f);
    host.m_Programs.SetProgramName(1, "Stored");
    ASSERT_TRUE(host.m_Programs.StoreCurrentProgram(true));
    host.m_Programs.SelectProgram(2);
    ASSERT_TRUE(ApplyProgramText(host, ProgramText("Chunk", "Gain=\"0.75\" Mix=\"nan\"")));

    struct Case
    {
        int iSlot;
        const char* szName;
        float fGain;
        float fMix;
        int32_t iKey;
        bool bTag;
    };
    // The stored program holds what the bank's applied; the host's data no
    // internal values, so their defaults.
    const Case rgCases[] = {{0, "Bank", 0.25f, 1.0f, 12, true},
                            {1, "Stored", 0.5f, 1.0f, 12, true},
                            {2, "Chunk", 0.75f, 1.0f, 7, false}};
    const unsigned char rgNoTag[6] = {};
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szName);
        // Gain and mix are set to 0 first, so the apply must change both.
        host.m_Parameters.SetParameterValue(0, tp_gain, 0.0f);
        host.m_Parameters.SetParameterValue(0, tp_mix, 0.0f);
        host.m_vNames.clear();
        // Only the select and the apply run while allocations and frees are counted, and both
        // counts must be zero.
        AllocationWatch::StartCounting();
        const bool bApplied = host.m_Programs.SelectProgram(c.iSlot) && host.m_Programs.ApplyCurrentProgram(true);
        EXPECT_EQ(AllocationWatch::StopCounting(), 0);
        EXPECT_EQ(AllocationWatch::CountedFrees(), 0);
        EXPECT_TRUE(bApplied);
        EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), c.fGain);
        EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mix), c.fMix);
        int32_t iKey = 0;
        host.m_Parameters.GetInternalParameterValue(tp_key, 4, &iKey);
        EXPECT_EQ(iKey, c.iKey);
        EXPECT_EQ(std::memcmp(host.m_Parameters.GetInternalParameterData(tp_tag), c.bTag ? rgTag : rgNoTag, 6), 0);
        // The apply reports the slot's name exactly once.
        EXPECT_EQ(host.m_vNames, std::vector<std::string>{c.szName});
    }

    // A change while an edit is being compared discards the edit, and frees
    // nothing: the compare slot's program is released by the next toggle.
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.9f);
    // Gain 0.9 is an edit on slot 2, so the toggle shows the stored 0.75.
    ASSERT_TRUE(host.m_Programs.ToggleCompare());
    ASSERT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.75f);
    AllocationWatch::StartCounting();
    // Selecting slot 0 during the compare drops the edit without freeing anything. The next toggle
    // then changes no parameter and leaves slot 0's gain of 0.25.
    const bool bApplied = host.m_Programs.SelectProgram(0) && host.m_Programs.ApplyCurrentProgram(true);
    EXPECT_EQ(AllocationWatch::StopCounting(), 0);
    EXPECT_EQ(AllocationWatch::CountedFrees(), 0);
    EXPECT_TRUE(bApplied);
    host.m_vChanges.clear();
    EXPECT_TRUE(host.m_Programs.ToggleCompare());
    EXPECT_TRUE(host.m_vChanges.empty());
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.25f);
}

// A bank's programs are read from the bank's own element when it loads; they
// apply exactly as the same programs given as a host's data, which are read
// from their bytes: odd names (escaped, cut at a character), numbers in
// every form the reader takes, unreadable values, internal blocks that read
// and that do not, and programs refused for their origin, version or form.
TEST(ProgramManager, BankProgramsApplyAsTheSameProgramsGivenAsData)
{
    const unsigned char rgTag[6] = {9, 8, 7, 6, 5, 4};
    const std::string strTag = juce::MemoryBlock(rgTag, sizeof rgTag).toBase64Encoding().toStdString();
    // The six programs cover escaped names, a name cut inside a multi-byte character, loose number
    // forms, unreadable values, internal blocks that read and that do not, and the three refused
    // kinds.
    const std::string rgPrograms[] = {
        ProgramText("Caf&#233; &amp; &lt;b&gt; &#9;tab", "Gain=\" 0.5e-1x\" Mode=\"1e400\" Time=\"-0\" Mix=\"INF\""),
        ProgramText(std::string(21, 'n') + "&#8364;", "Gain=\"2\" Mode=\"0.5\" Key=\"-12abc\" Tag=\"" + strTag + "\""),
        ProgramText("Bad tag", "Gain=\"nan\" Time=\"0.125\" Key=\"99999999999\" Tag=\"6.AA\""),
        ProgramText("Other", "Gain=\"0.3\"", "Version=\"1\" Application=\"Other\""),
        ProgramText("Newer", "Gain=\"0.3\"", "Version=\"2\" Application=\"Velto\""),
        "<Program Version=\"1\" Application=\"Velto\" Name=\"Bare\"/>",
    };
    std::string strBank = "<Bank Version=\"1\" Application=\"Velto\" CurrentProgram=\"0\">";
    for (const std::string& strProgram : rgPrograms)
        strBank += strProgram;
    strBank += "</Bank>";
    CTestHost fromBank(6, true);
    ASSERT_TRUE(LoadBank(fromBank, strBank));
    CTestHost fromData(6, true);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        fromBank.m_Programs.SelectProgram(i);
        // Discards any message left over from loading or from the previous slot, so that only this
        // apply's message is compared.
        Pending(fromBank);
        const bool bFromBank = fromBank.m_Programs.ApplyCurrentProgram(true);
        const std::string strBankMessage = Pending(fromBank);
        fromData.m_Programs.SelectProgram(i);
        // The data host first takes the bank host's slot name, so the names also match where the
        // program is refused and the slot keeps its earlier name.
        fromData.m_Programs.SetProgramName(i, Name(fromBank.m_Programs, i).c_str());
        const bool bFromData = ApplyProgramText(fromData, rgPrograms[i]);
        EXPECT_EQ(bFromBank, bFromData);
        EXPECT_EQ(strBankMessage, Pending(fromData));
        EXPECT_EQ(Name(fromBank.m_Programs, i), Name(fromData.m_Programs, i));
        EXPECT_EQ(ExposedValues(fromBank.m_Parameters), ExposedValues(fromData.m_Parameters));
        for (int iInternal : {tp_key, tp_tag})
        {
            // Only the internal parameter's own size is compared.
            const int cb = fromBank.m_Parameters.GetInternalParameterSize(iInternal);
            EXPECT_EQ(std::memcmp(fromBank.m_Parameters.GetInternalParameterData(iInternal),
                                  fromData.m_Parameters.GetInternalParameterData(iInternal), static_cast<size_t>(cb)),
                      0)
                << iInternal;
        }
    }
    // 21 letters plus a three-byte character come to 24 bytes, more than the 23 a name holds, so
    // the cut drops the whole character.
    EXPECT_EQ(Name(fromBank.m_Programs, 1), std::string(21, 'n'));
}

// An empty slot that takes a program which is then refused is empty again,
// and so are the empty slots a refused bank put back.
TEST(ProgramManager, RefusedDataLeavesEmptySlotsEmpty)
{
    CTestHost host(4);
    ASSERT_TRUE(host.m_Programs.SelectProgram(2));
    // Slot 2 was empty, and the refused program leaves it empty: a size of 0 and a null pointer.
    EXPECT_FALSE(ApplyProgramText(host, ProgramText("X", "", "Version=\"1\" Application=\"Other\"")));
    int cb = -1;
    // The outputs start as -1 and a non-null pointer, so the check shows that both were
    // overwritten.
    const void* p = &cb;
    ASSERT_TRUE(host.m_Programs.GetCurrentProgramData(&cb, &p));
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(p, nullptr);

    // Clears the message left by the first refusal.
    Pending(host);
    // Three good programs are followed by a newer one. The whole bank is refused, and every slot
    // it had filled is emptied again, names included.
    EXPECT_FALSE(LoadBank(host, "<Bank Version=\"1\" Application=\"Velto\" CurrentProgram=\"3\">"
                                + ProgramText("A", "") + ProgramText("B", "") + ProgramText("C", "")
                                + ProgramText("D", "", "Version=\"2\" Application=\"Velto\"") + "</Bank>"));
    EXPECT_EQ(Pending(host), MessageLine(10006));
    for (int i = 0; i < 4; ++i)
    {
        host.m_Programs.SelectProgram(i);
        host.m_Programs.GetCurrentProgramData(&cb, &p);
        EXPECT_EQ(cb, 0) << i;
        EXPECT_EQ(Name(host.m_Programs, i), "") << i;
    }
}

TEST(ProgramManager, OlderProgramsNeedTheUpgrader)
{
    // Version 0 is older than version 1, the version every program written by these tests carries.
    const std::string strOld = ProgramText("Old", "Gain=\"0.25\"", "Version=\"0\" Application=\"Velto\"");
    CTestHost refusing(4);
    // Unless the upgrade is accepted, an older program is refused with 10007.
    EXPECT_FALSE(ApplyProgramText(refusing, strOld));
    EXPECT_EQ(Pending(refusing), MessageLine(10007));

    CTestHost without(4, false, false);
    // The host built with a third argument of false refuses the older program in the same way.
    EXPECT_FALSE(ApplyProgramText(without, strOld));
    EXPECT_EQ(Pending(without), MessageLine(10007));

    CTestHost upgrading(4);
    upgrading.m_bAcceptUpgrade = true;
    // Once the upgrade is accepted the program applies, and its stored blob is rewritten with the
    // current head.
    EXPECT_TRUE(ApplyProgramText(upgrading, strOld));
    EXPECT_EQ(upgrading.m_Parameters.GetNormalisedValue(tp_gain), 0.25f);
    EXPECT_EQ(CurrentBlobText(upgrading.m_Programs), ProgramText("Old", "Gain=\"0.25\""));
}

TEST(ProgramManager, CompareTogglesBetweenTheEditAndTheStoredProgram)
{
    CTestHost host;
    CProgramManager& programs = host.m_Programs;
    host.m_Parameters.SetParameterValue(0, tp_gain, 0.2f);
    programs.StoreCurrentProgram(true);

    // Nothing edited: nothing to compare.
    host.m_vChanges.clear();
    // With no edit since storing, the toggle succeeds but changes no parameter.
    EXPECT_TRUE(programs.ToggleCompare());
    EXPECT_TRUE(host.m_vChanges.empty());
    EXPECT_FALSE(programs.IsModified());

    host.m_Parameters.SetParameterValue(0, tp_gain, 0.7f);
    host.m_Parameters.SetParameterValue(0, tp_mode, 1.0f);
    EXPECT_TRUE(programs.IsModified());
    // The first toggle brings back the stored values and clears modified; the second restores the
    // edit and marks it modified again.
    EXPECT_TRUE(programs.ToggleCompare());
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.2f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mode), 0.0f);
    EXPECT_FALSE(programs.IsModified());

    EXPECT_TRUE(programs.ToggleCompare());
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.7f);
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mode), 1.0f);
    EXPECT_TRUE(programs.IsModified());

    // Storing discards the compared state.
    programs.ToggleCompare();
    // After storing, the stored program is the edit, so a toggle has nothing to change.
    programs.StoreCurrentProgram(true);
    host.m_vChanges.clear();
    EXPECT_TRUE(programs.ToggleCompare());
    EXPECT_TRUE(host.m_vChanges.empty());
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_gain), 0.2f);
}

TEST(ProgramManager, CompareSeesInternalIntegers)
{
    CTestHost host(4, true);
    host.m_Programs.StoreCurrentProgram(true);
    const int32_t iKey = 11;
    host.m_Parameters.SetInternalParameterValue(tp_key, 4, &iKey);
    // Compare covers internal values too: the key edited to 11 shows as the stored 7, and toggling
    // back shows 11 again.
    EXPECT_TRUE(host.m_Programs.ToggleCompare());
    int32_t iRead = 0;
    host.m_Parameters.GetInternalParameterValue(tp_key, 4, &iRead);
    EXPECT_EQ(iRead, 7);
    host.m_Programs.ToggleCompare();
    host.m_Parameters.GetInternalParameterValue(tp_key, 4, &iRead);
    EXPECT_EQ(iRead, 11);
}

TEST(ProgramManager, SlotsNamesAndFileNames)
{
    CTestHost host(24);
    CProgramManager& programs = host.m_Programs;
    // Valid indices are 0 to 23, so 24 and -1 both fail and the current program stays 0.
    EXPECT_FALSE(programs.SelectProgram(24));
    EXPECT_FALSE(programs.SelectProgram(-1));
    EXPECT_EQ(programs.GetCurrentProgram(), 0);

    programs.SetProgramFileName("/tmp/p.xml");
    programs.SetBankFileName("/tmp/b.xml");
    // Selecting another program clears the program file name but keeps the bank file name.
    EXPECT_TRUE(programs.SelectProgram(5));
    char szFile[256] = "untouched";
    programs.GetProgramFileName(szFile);
    EXPECT_STREQ(szFile, "");
    programs.GetBankFileName(szFile);
    EXPECT_STREQ(szFile, "/tmp/b.xml");

    host.m_vNames.clear();
    // Renaming a slot that is not current succeeds but reports no name to the host.
    EXPECT_TRUE(programs.SetProgramName(4, "Not current"));
    EXPECT_TRUE(host.m_vNames.empty());
    // Names are cut to 23 bytes, and the current slot reports the cut name.
    EXPECT_TRUE(programs.SetProgramName(5, "An exceedingly long program name"));
    EXPECT_EQ(Name(programs, 5), "An exceedingly long pro");
    EXPECT_EQ(host.m_vNames, std::vector<std::string>{"An exceedingly long pro"});
    EXPECT_FALSE(programs.SetProgramName(24, "x"));
    EXPECT_EQ(Name(programs, 24), "untouched");

    // A cut never leaves half a character: 22 letters and a two-byte "é".
    programs.SetProgramName(6, (std::string(22, 'a') + "\xc3\xa9").c_str());
    EXPECT_EQ(Name(programs, 6), std::string(22, 'a'));

    programs.SetProgramName(5, "Stored");
    programs.StoreCurrentProgram(true);
    programs.SetProgramName(5, "Renamed");
    // Restoring brings back the name held in the stored blob.
    EXPECT_TRUE(programs.RestoreCurrentProgramName());
    EXPECT_EQ(Name(programs, 5), "Stored");
    programs.SelectProgram(7);
    // Slot 7 was never stored, so there is no name to restore.
    EXPECT_FALSE(programs.RestoreCurrentProgramName());
}

TEST(ProgramManager, ResetSetsEveryDefaultThroughTheHost)
{
    CTestHost host(4, true);
    host.m_Parameters.SetParameterValue(0, tp_mix, 0.0f);
    const int32_t iKey = 1;
    host.m_Parameters.SetInternalParameterValue(tp_key, 4, &iKey);
    host.m_vHostNotified.clear();
    // Reset reports every exposed parameter to the host in index order, and it also puts internal
    // values back to their defaults.
    EXPECT_TRUE(host.m_Programs.ResetParameters());
    EXPECT_EQ(host.m_vHostNotified, (std::vector<int>{tp_gain, tp_mode, tp_time, tp_mix}));
    EXPECT_EQ(host.m_Parameters.GetNormalisedValue(tp_mix), 1.0f);
    int32_t iRead = 0;
    host.m_Parameters.GetInternalParameterValue(tp_key, 4, &iRead);
    EXPECT_EQ(iRead, 7);
}

TEST(ProgramManager, WithoutSlotsEveryOperationFails)
{
    // With zero slots every call fails, writes nothing into the buffers and leaves no message.
    CTestHost host(0);
    CProgramManager& programs = host.m_Programs;
    int cb = 0;
    void* p = nullptr;
    const void* pc = nullptr;
    const juce::MemoryBlock bank = Block(BankText(2, "Version=\"1\" Application=\"Velto\""));
    EXPECT_FALSE(programs.SelectProgram(0));
    EXPECT_FALSE(programs.SetProgramName(0, "x"));
    EXPECT_EQ(Name(programs, 0), "untouched");
    char sz[24] = "untouched";
    programs.GetCurrentProgramName(sz);
    EXPECT_STREQ(sz, "untouched");
    EXPECT_FALSE(programs.StoreCurrentProgram(true));
    EXPECT_FALSE(programs.ApplyCurrentProgram(true));
    EXPECT_FALSE(programs.GetProgramData(&cb, &p));
    EXPECT_FALSE(programs.GetBankData(&cb, &p));
    EXPECT_FALSE(programs.GetCurrentProgramData(&cb, &pc));
    EXPECT_FALSE(programs.SetCurrentProgramData(static_cast<int>(bank.getSize()), bank.getData()));
    EXPECT_FALSE(programs.LoadBank(static_cast<int>(bank.getSize()), bank.getData()));
    EXPECT_FALSE(programs.ToggleCompare());
    EXPECT_FALSE(programs.RestoreCurrentProgramName());
    EXPECT_TRUE(host.m_vChanges.empty());
    EXPECT_EQ(Pending(host), "");
}
