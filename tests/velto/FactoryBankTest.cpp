/*
 * Checks the built-in factory bank text in three ways. First it parses the text as bank XML and
 * checks its layout: one line, written back unchanged, 24 programs, every parameter present and in
 * [0, 1], and no two programs alike. Next it loads the text through the product rig's program
 * store and checks names and application. Last it renders a short arpeggio through every program,
 * and through each of its enabled lines alone, to check that each one gives finite, unclipped and
 * audible output.
 */
#include "ProductRig.h"

#include "Velto/data/FactoryBank.h"
#include "qel/state/BinaryXml.h"
#include "qel/state/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace
{
// In bank order: entry i must match both the i-th Program element and the program store's name for
// index i.
const char* const krgProgramNames[24] = {
    "Above and Below",   "Ballerina",          "Chime",                 "Contrary Motion",
    "Descending Octaves", "Diatonic Fifth",    "Dominant 7th Echo",     "Fifth Accompaniment",
    "Flutter",           "Harmonized Pad",     "Latent Triad [CMajor]", "Latent Triad [EMinor]",
    "Meandering Delays", "Moving Apart",       "Panoramic",             "Pitched Ping-Pong",
    "Red Wizard",        "Resound",            "Slowing to a Halt",     "Slowly Pitched",
    "Swept Chords",      "Tension",            "Trailing Octave",       "Wide Melody"};

const float kfRate = 44100.0f;
const float kfPi = 3.14159265358979f;

// A phrase of four notes of a C major arpeggio (C4 E4 G4 C5), each 250 ms with
// three harmonics and a Hann envelope, peaking near -6 dBFS, then silence for
// the echoes. The right channel is the left one a little later and softer.
float Phrase(int iChannel, int i)
{
    const float krgNotes[4] = {261.63f, 329.63f, 392.0f, 523.25f};
    const int cNote = static_cast<int>(0.25f * kfRate);
    // The right channel starts 441 samples (10 ms at 44100) later. Before its start, or after 4 ×
    // 11025 = 44100 samples, it is silent, so each channel lasts exactly one second.
    const int iShifted = i - iChannel * 441;
    if (iShifted < 0 || iShifted >= 4 * cNote)
        return 0.0f;
    const int k = iShifted % cNote;
    const float fPhase = 2.0f * kfPi * krgNotes[iShifted / cNote] * k / kfRate;
    // The Hann window is zero at k = 0, so each note starts from silence; at k = 11025 the next
    // note takes over.
    const float fWindow = 0.5f - 0.5f * std::cos(2.0f * kfPi * k / cNote);
    const float fGain = iChannel == 0 ? 0.3f : 0.25f;
    // The sum of the partials is at most 0.3 × (1 + 0.5 + 0.25) = 0.525 on the left channel.
    return fGain * fWindow * (std::sin(fPhase) + 0.5f * std::sin(2.0f * fPhase) + 0.25f * std::sin(3.0f * fPhase));
}

// Four seconds, 176400 samples: one of phrase and three left for the echoes to ring out.
const int kcRender = static_cast<int>(4.0f * kfRate);

// A fresh product with the bank loaded and one of its programs applied.
std::unique_ptr<CProductRig> WithProgram(int iProgram)
{
    auto rig = std::make_unique<CProductRig>(kfRate);
    rig->LoadBankText(g_szFactoryBank, g_cchFactoryBank, nullptr);
    rig->m_Programs.SelectProgram(iProgram);
    rig->m_Programs.ApplyCurrentProgram(true);
    return rig;
}

float Level(const Rendering& out)
{
    // Taking the louder channel means a line panned to one side still counts as heard.
    return std::max(Rms(out.vLeft), Rms(out.vRight));
}

bool AllFinite(const Rendering& out)
{
    for (const std::vector<float>* pv : {&out.vLeft, &out.vRight})
        for (float f : *pv)
            if (!std::isfinite(f))
                return false;
    return true;
}
}

TEST(FactoryBank, IsOneLineOfBankXmlWithEveryParameterOfEveryProgram)
{
    // The given length must equal strlen, so the text holds no embedded NUL or trailing bytes
    // beyond the terminator.
    ASSERT_EQ(static_cast<size_t>(g_cchFactoryBank), std::strlen(g_szFactoryBank));
    const std::string strText(g_szFactoryBank, static_cast<size_t>(g_cchFactoryBank));
    EXPECT_EQ(strText.find('\n'), std::string::npos);
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the Bank tag.
    EXPECT_EQ(strText.rfind("<Bank ", 0), 0u);

    std::unique_ptr<juce::XmlElement> bank = XmlFromText(g_szFactoryBank, static_cast<size_t>(g_cchFactoryBank));
    ASSERT_NE(bank, nullptr);
    // Serialising the parsed tree must give back the exact text, byte for byte.
    EXPECT_EQ(XmlToOneLineText(*bank).toStdString(), strText) << "written back as it reads";
    EXPECT_EQ(bank->getStringAttribute("Version"), "1");
    EXPECT_EQ(bank->getStringAttribute("Application"), "Velto");
    EXPECT_EQ(bank->getStringAttribute("CurrentProgram"), "0");
    ASSERT_EQ(bank->getNumChildElements(), 24);

    CProductRig rig;
    std::set<std::vector<float>> programs;
    for (int i = 0; i < 24; ++i)
    {
        const juce::XmlElement* pProgram = bank->getChildElement(i);
        SCOPED_TRACE(krgProgramNames[i]);
        EXPECT_TRUE(pProgram->hasTagName("Program"));
        EXPECT_EQ(pProgram->getStringAttribute("Name"), krgProgramNames[i]);
        EXPECT_EQ(pProgram->getStringAttribute("Version"), "1");
        const juce::XmlElement* pParameters = pProgram->getChildByName("Parameters");
        ASSERT_NE(pParameters, nullptr);
        EXPECT_EQ(pParameters->getNumAttributes(), kcParameters);
        std::vector<float> vValues;
        for (int iIndex = 0; iIndex < kcParameters; ++iIndex)
        {
            char szName[16] = "";
            // The rig supplies each parameter's attribute name, so the bank must use the same
            // names as the parameter set; the names must fit in 16 chars.
            rig.m_Parameters.GetParameterName(iIndex, szName);
            ASSERT_TRUE(pParameters->hasAttribute(szName)) << szName;
            const double dValue = pParameters->getDoubleAttribute(szName);
            EXPECT_GE(dValue, 0.0);
            EXPECT_LE(dValue, 1.0);
            vValues.push_back(static_cast<float>(dValue));
        }
        programs.insert(vValues);
    }
    // The set drops duplicate value vectors, so a size of 24 means every program differs in at
    // least one value.
    EXPECT_EQ(programs.size(), 24u);
}

TEST(FactoryBank, LoadsWholeThroughTheProgramStoreWithoutAMessage)
{
    CProductRig rig;
    // The message starts non-empty so the test can see that a successful load clears it.
    std::string strMessage = "untouched";
    ASSERT_TRUE(rig.LoadBankText(g_szFactoryBank, g_cchFactoryBank, &strMessage));
    EXPECT_EQ(strMessage, "");
    EXPECT_EQ(rig.m_Programs.GetCurrentProgram(), 0);
    for (int i = 0; i < 24; ++i)
    {
        char szName[24] = "";
        rig.m_Programs.GetProgramName(i, szName);
        EXPECT_STREQ(szName, krgProgramNames[i]);
        ASSERT_TRUE(rig.m_Programs.ApplyProgram(i, true)) << krgProgramNames[i];
    }
}

TEST(FactoryBank, EveryProgramSoundsWithoutClippingAndEveryEnabledLineIsHeard)
{
    for (int iProgram = 0; iProgram < 24; ++iProgram)
    {
        SCOPED_TRACE(krgProgramNames[iProgram]);
        auto rig = WithProgram(iProgram);
        const Rendering out = rig->Run(kcRender, Phrase);
        ASSERT_TRUE(AllFinite(out));
        EXPECT_LT(std::max(Peak(out.vLeft), Peak(out.vRight)), 0.9f);
        EXPECT_GT(Level(out), 0.03f);

        int cEnabled = 0;
        for (int iLine = 0; iLine < kcLines; ++iLine)
        {
            // A line whose normalised volume is zero is off in this program and is not soloed.
            if (rig->m_Parameters.GetNormalisedValue(LineParameterIndex(iLine, lp_volume)) == 0.0f)
                continue;
            ++cEnabled;
            SCOPED_TRACE(testing::Message() << "line " << iLine + 1 << " alone");
            auto solo = WithProgram(iProgram);
            // Lowering the dry path and the other lines to -60 leaves this line's echoes as the
            // only sound measured.
            solo->Set(pi_dryVolume, -60.0f);
            for (int iOther = 0; iOther < kcLines; ++iOther)
                if (iOther != iLine)
                    solo->SetLineVolume(iOther, -60.0f);
            const Rendering line = solo->Run(kcRender, Phrase);
            ASSERT_TRUE(AllFinite(line));
            EXPECT_GT(Level(line), 0.01f);
        }
        // Every program must have at least one line switched on.
        EXPECT_GE(cEnabled, 1);
    }
}
