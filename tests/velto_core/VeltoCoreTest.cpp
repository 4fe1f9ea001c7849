// The product's plug-in core as a host sees it: its parameters and texts,
// its factory bank and an echo through block processing.
#include "qel/core/CoreFixture.h"

#include "Velto/process/ParameterIndex.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
const double kdRate = 48000.0;
const int kcBlock = 256;

// A host transport that stands still at a tempo.
class CStoppedPlayHead : public juce::AudioPlayHead
{
public:
    explicit CStoppedPlayHead(double dBeatsPerMinute) : m_dBeatsPerMinute(dBeatsPerMinute) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(m_dBeatsPerMinute);
        position.setIsPlaying(false);
        return position;
    }

private:
    double m_dBeatsPerMinute;
};

// Dry off, line 1 alone, untransposed, no feedback.
void SoloFirstLine(CQELCore& core)
{
    core.setParameterDisplayValue(pi_dryVolume, -60.0f);
    core.setParameterDisplayValue(LineParameterIndex(0, lp_feedback), 0.0f);
    core.getParameters()[LineParameterIndex(0, lp_transpose)]->setValue(0.5f);
    core.setParameterDisplayValue(LineParameterIndex(0, lp_volume), 0.0f);
    core.setParameterDisplayValue(LineParameterIndex(1, lp_volume), -60.0f);
    core.setParameterDisplayValue(LineParameterIndex(2, lp_volume), -60.0f);
}

// Left output of an impulse at block 20 through 160 blocks (0.85 s at the
// rate the core runs at), in buffers of the given channel count (the host
// announces two), the host announcing dRate.
std::vector<float> ImpulseResponse(CQELCore& core, int cChannels = 2, double dRate = kdRate)
{
    core.prepareToPlay(dRate, kcBlock);
    std::vector<float> vOut;
    juce::MidiBuffer midi;
    for (int iBlock = 0; iBlock < 160; ++iBlock)
    {
        juce::AudioBuffer<float> buffer(cChannels, kcBlock);
        buffer.clear();
        if (iBlock == 20)
            for (int iChannel = 0; iChannel < cChannels; ++iChannel)
                buffer.setSample(iChannel, 0, 1.0f);
        const juce::ScopedLock lock(core.getCallbackLock());
        core.processBlock(buffer, midi);
        vOut.insert(vOut.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kcBlock);
    }
    return vOut;
}

// Samples from the impulse to the first output reaching a tenth of the peak.
int EchoDelay(const std::vector<float>& vOut)
{
    float fPeak = 0.0f;
    for (float f : vOut)
        fPeak = std::max(fPeak, std::fabs(f));
    for (size_t i = 20 * kcBlock; i < vOut.size(); ++i)
        if (std::fabs(vOut[i]) >= 0.1f * fPeak && fPeak > 0.05f)
            return static_cast<int>(i) - 20 * kcBlock;
    return -1;
}
}

TEST_F(CoreFixture, ProductCoreShowsItsParametersAndFactoryBank)
{
    auto pCore = MakeCore();
    EXPECT_TRUE(s_vShown.empty());
    ASSERT_EQ(kcParameters, static_cast<int>(pCore->getParameters().size()));
    EXPECT_EQ(juce::String("InputGain"), pCore->getParameters()[pi_inputGain]->getName(16));
    EXPECT_EQ(juce::String("Delay3TimeMod"), pCore->getParameters()[kcParameters - 1]->getName(16));
    EXPECT_EQ(24, pCore->getNumPrograms());
    EXPECT_EQ(juce::String("Above and Below"), pCore->getProgramName(0));
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(pCore->getProgramName(i).isNotEmpty()) << i;
}

// Hosts and the editor get the product's last word on a value's text; the
// editor alone shortens texts to fit its fields.
TEST_F(CoreFixture, ProductHostTextsAndEditorTextsDiffer)
{
    auto pCore = MakeCore();
    const struct
    {
        int iIndex;
        float fNormalised;
        const char* szHost;
        const char* szEditor;
    } krgCases[] = {{pi_diatonicScale, 1.0f, "Harmonic Minor", "Hrmnc Min"}, {pi_dryVolume, 0.0f, "Off", "Off"},
                    {pi_masterVolume, 0.0f, "-60.00dB", "-60.00dB"}};
    for (const auto& test : krgCases)
    {
        auto* pParameter = pCore->getParameters()[test.iIndex];
        pParameter->setValue(test.fNormalised);
        EXPECT_EQ(juce::String(test.szHost), pParameter->getCurrentValueAsText());
        char szText[16] = {};
        pCore->GetParameterText(test.iIndex, szText);
        EXPECT_STREQ(test.szEditor, szText);
    }
}

// Dry off, one untransposed line at 250 ms: an impulse comes back at the set
// time, also in buffers with fewer channels than the host announced.
TEST_F(CoreFixture, ProductEchoesThroughBlockProcessing)
{
    for (const int cChannels : {2, 1})
    {
        auto pCore = MakeCore();
        SoloFirstLine(*pCore);
        pCore->setParameterDisplayValue(LineParameterIndex(0, lp_time), 250.0f);
        ASSERT_EQ(2, pCore->getTotalNumInputChannels());
        const std::vector<float> vOut = ImpulseResponse(*pCore, cChannels);
        float fBefore = 0.0f, fEcho = 0.0f;
        const int iImpulse = 20 * kcBlock, iDelay = static_cast<int>(0.25 * kdRate);
        for (int i = iImpulse; i < iImpulse + iDelay - 10; ++i)
            fBefore = std::max(fBefore, std::fabs(vOut[i]));
        for (int i = iImpulse + iDelay - 10; i < iImpulse + iDelay + 200; ++i)
            fEcho = std::max(fEcho, std::fabs(vOut[i]));
        EXPECT_LT(fBefore, 1e-4f) << cChannels;
        EXPECT_GT(fEcho, 0.1f) << cChannels;
    }
}

// A tempo-synced eighth note follows the host's tempo; a tempo of 0 or less
// counts as 120.
TEST_F(CoreFixture, TempoFromThePlayHeadReachesTheEngine)
{
    const struct
    {
        double dBeatsPerMinute;
        double dSeconds;
    } krgCases[] = {{120.0, 0.25}, {60.0, 0.5}, {0.0, 0.25}, {-30.0, 0.25}};
    for (const auto& test : krgCases)
    {
        auto pCore = MakeCore();
        SoloFirstLine(*pCore);
        pCore->getParameters()[LineParameterIndex(0, lp_tempoSync)]->setValue(1.0f);
        CStoppedPlayHead playHead(test.dBeatsPerMinute);
        pCore->setPlayHead(&playHead);
        const int iDelay = EchoDelay(ImpulseResponse(*pCore));
        // The grain transposer's second voice may start up to 99 samples later.
        EXPECT_GE(iDelay, static_cast<int>(test.dSeconds * kdRate) - 3) << test.dBeatsPerMinute;
        EXPECT_LE(iDelay, static_cast<int>(test.dSeconds * kdRate) + 100) << test.dBeatsPerMinute;
    }
}

// The plug-in form of this core carries no assertions: the audio set-up
// command, which only the standalone application performs, is accepted
// without a word.
TEST_F(CoreFixture, ThePlugInFormIsBuiltWithoutAssertions)
{
    auto pCore = MakeCore();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pCore->HandleCommand(100019, 0));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// A host that announces a rate the engine is not built for (far below any
// audio rate the output ran away, to 7.5e7 at 1 Hz) leaves the effect at the
// rate it had: the echo keeps its time in samples and the output its level.
TEST_F(CoreFixture, RatesBelowTheEnginesRangeKeepThePreviousRate)
{
    for (double dRate : {1.0, 30.0, 999.0})
    {
        auto pCore = MakeCore();
        SoloFirstLine(*pCore);
        pCore->setParameterDisplayValue(LineParameterIndex(0, lp_time), 250.0f);
        pCore->prepareToPlay(kdRate, kcBlock);
        const std::vector<float> vOut = ImpulseResponse(*pCore, 2, dRate);
        float fPeak = 0.0f;
        for (float f : vOut)
            fPeak = std::isfinite(f) ? std::max(fPeak, std::fabs(f)) : INFINITY;
        // The grains of a unit impulse's echo may overlap a little above 1.
        EXPECT_LE(fPeak, 2.0f) << dRate;
        const int iDelay = EchoDelay(vOut);
        EXPECT_GE(iDelay, static_cast<int>(0.25 * kdRate) - 3) << dRate;
        EXPECT_LE(iDelay, static_cast<int>(0.25 * kdRate) + 100) << dRate;
    }
}

namespace
{
// A core that applies a program's values one parameter after another, each
// through setValueNotifyingHost: the reference for the apply in one batch.
class CPlainApplyCore : public CQELCore
{
public:
    void SetParametersNotifyingHost(const float* prgValues, int cValues) override
    {
        IHostParameterChangeNotifier::SetParametersNotifyingHost(prgValues, cValues);
    }
};

// What the host hears, and what a script of program changes leaves: the
// output, each step's values and modified mark.
class CProgramScript : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int iIndex, float fValue) override
    {
        m_vHeard.emplace_back(iIndex, fValue);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> m_vHeard;
    std::vector<float> m_vOutput;
    std::vector<float> m_vValues;
    std::vector<bool> m_vModified;
};

// Factory programs from the host and by MIDI, one of them twice in a row, with
// host automation before some.
struct ProgramStep
{
    int iProgram;
    bool bByMidi;
    int iAutomated;
    float fAutomatedValue;
};
const ProgramStep krgProgramSteps[] = {
    {5, false, -1, 0.0f},
    {9, true, LineParameterIndex(0, lp_time), 0.3f},
    {9, true, -1, 0.0f},
    {2, false, pi_dryVolume, 0.0f},
    {17, true, LineParameterIndex(2, lp_mode), 1.0f},
    {0, false, LineParameterIndex(1, lp_volume), 0.9f},
};

// The grains draw from the process-wide rand() sequence: each core runs its
// script alone from the same seed.
void RunProgramScript(CQELCore& core, CProgramScript& script)
{
    const int kcFrames = 64;
    std::srand(1);
    core.addListener(&script);
    core.prepareToPlay(kdRate, kcFrames);
    juce::AudioBuffer<float> buffer(2, kcFrames);
    juce::MidiBuffer midi;
    int iSample = 0;
    for (const ProgramStep& step : krgProgramSteps)
    {
        if (step.iAutomated >= 0)
            core.getParameters()[step.iAutomated]->setValueNotifyingHost(step.fAutomatedValue);
        if (!step.bByMidi)
            core.setCurrentProgram(step.iProgram);
        for (int iBlock = 0; iBlock < 12; ++iBlock)
        {
            for (int iChannel = 0; iChannel < 2; ++iChannel)
                for (int i = 0; i < kcFrames; ++i)
                    buffer.setSample(iChannel, i, 0.4f * std::sin(0.013f * static_cast<float>(iSample + i + 50 * iChannel)));
            iSample += kcFrames;
            midi.clear();
            if (step.bByMidi && iBlock == 0)
                midi.addEvent(juce::MidiMessage::programChange(1, step.iProgram), 0);
            const juce::ScopedLock lock(core.getCallbackLock());
            core.processBlock(buffer, midi);
            for (int iChannel = 0; iChannel < 2; ++iChannel)
                script.m_vOutput.insert(script.m_vOutput.end(), buffer.getReadPointer(iChannel),
                                        buffer.getReadPointer(iChannel) + kcFrames);
        }
        for (auto* pParameter : core.getParameters())
            script.m_vValues.push_back(pParameter->getValue());
        script.m_vModified.push_back(core.IsCurrentProgramModified());
    }
    core.removeListener(&script);
}
}

// Applying a program's values in one batch is the same as setting them one by
// one: the host hears the same values in the same order, the parameters and
// the modified mark end the same, and the audio is the same to the bit.
TEST_F(CoreFixture, ProgramValuesApplyAsWhenSetOneByOne)
{
    auto pBatched = MakeCore();
    CPlainApplyCore plain;
    CProgramScript batchedScript;
    CProgramScript plainScript;
    RunProgramScript(*pBatched, batchedScript);
    RunProgramScript(plain, plainScript);

    EXPECT_EQ(std::size(krgProgramSteps) * kcParameters + 4, plainScript.m_vHeard.size());
    EXPECT_EQ(plainScript.m_vHeard, batchedScript.m_vHeard);
    EXPECT_EQ(plainScript.m_vValues, batchedScript.m_vValues);
    EXPECT_EQ(plainScript.m_vModified, batchedScript.m_vModified);
    ASSERT_EQ(plainScript.m_vOutput.size(), batchedScript.m_vOutput.size());
    size_t cDiffering = 0;
    for (size_t i = 0; i < plainScript.m_vOutput.size(); ++i)
        if (std::memcmp(&plainScript.m_vOutput[i], &batchedScript.m_vOutput[i], sizeof(float)) != 0)
            ++cDiffering;
    EXPECT_EQ(0u, cDiffering);
}
