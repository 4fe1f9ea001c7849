#include "support/StreamRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_PhSamplePlayer.h"
#include "kab/module/CModule_PhasorRamp.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CSampleBlock.h"
#include "kab/sample/CSamplePool.h"
#include "kab/sample/StreamInfo.h"
#include "qel/stream/CStreamSink.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const float kfRate = 44100.0f;
const int kiRamp = 1;
const int kiPlayer = 2;

// A 16-bit mono WAVE file of cSamples samples of a 441 Hz tone.
std::vector<int16_t> WriteWave(const juce::File& file, int cSamples)
{
    std::vector<int16_t> vSamples(static_cast<size_t>(cSamples));
    for (int s = 0; s < cSamples; ++s)
        vSamples[s] = static_cast<int16_t>(std::lround(29000.0 * std::sin(s * 0.06283185307)));
    juce::MemoryOutputStream out;
    const uint32_t cbData = static_cast<uint32_t>(cSamples) * 2;
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(36 + cbData));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(1);
    out.writeInt(static_cast<int>(kfRate));
    out.writeInt(static_cast<int>(kfRate) * 2);
    out.writeShort(2);
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt(static_cast<int>(cbData));
    for (int16_t i : vSamples)
        out.writeShort(i);
    file.replaceWithData(out.getData(), out.getDataSize());
    return vSamples;
}

// A sample ramp at its root pitch driving a sample player, reading a WAVE file
// the test writes, through the framework's sink.
class SampleStreamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("qel_sample_streaming_" + juce::Uuid().toString());
        ASSERT_TRUE(m_Folder.createDirectory());
    }
    void TearDown() override { m_Folder.deleteRecursively(); }

    // Registers a file of cSamples samples; its samples as floats.
    int Register(int cSamples, const char* szName = "take.wav")
    {
        const juce::File file = m_Folder.getChildFile(szName);
        const std::vector<int16_t> vSamples = WriteWave(file, cSamples);
        m_vFile.clear();
        for (int16_t i : vSamples)
            m_vFile.push_back(i / 32768.0f);
        StreamInfo info = {};
        info.iFormat = 1;
        info.iKind = 0;
        info.cSamples = cSamples;
        info.fSampleRate = kfRate;
        std::strncpy(info.szPath, file.getFullPathName().toRawUTF8(), sizeof info.szPath - 1);
        return m_Rig.Stream().GetSamplePool().Register(&info);
    }

    void Build(int iSample)
    {
        CAudioStream& stream = m_Rig.Stream();
        stream.SetSampleRate(kfRate);
        stream.SetStreamCallback(&m_Sink);
        m_pRamp = m_Rig.Add<CModule_PhasorRamp>(mt_phasorRamp, ct_post, kiRamp);
        m_pPlayer = m_Rig.Add<CModule_PhSamplePlayer>(mt_phSamplePlayer, ct_post, kiPlayer);
        ASSERT_NE(m_pRamp, nullptr);
        ASSERT_NE(m_pPlayer, nullptr);
        ASSERT_TRUE(stream.Connect(ct_post, kiRamp, 0, ct_post, kiPlayer, 0));
        m_Rig.MapOutput(0, kiPlayer);
        m_Rig.MapOutput(1, kiRamp);
        ASSERT_TRUE(stream.Start());
        Send(kiPlayer, et_setResource, 0.0f, iSample);
        Send(kiRamp, et_setRootPitch, 0.0f);
        Send(kiRamp, et_setSize, 0.0f, static_cast<int>(m_vFile.size() * 1000 / kfRate));
    }

    void Send(int iKey, int etType, float fValue, int iValue = 0)
    {
        m_Rig.Post({MakeEvent(0, ct_post, iKey, etType, fValue, iValue)});
    }

    // Runs cPasses passes; every output sample must be the file read at the
    // ramp's position by an interpolator over the whole file. A block reads
    // at its own buffer index, a float that near the end of block 0 holds the
    // position to 1/32 of a sample: a tolerance far below one sample's step of
    // the tone (0.057) allows for it.
    void PlayAndCompare(int cPasses, int cPass)
    {
        std::unique_ptr<CInterpolator> pReference(CreateInterpolator(2));
        pReference->SetBuffer(static_cast<int>(m_vFile.size()), m_vFile.data());
        for (int iPass = 0; iPass < cPasses; ++iPass)
        {
            m_Rig.Run(cPass);
            const std::vector<float>& vOut = m_Rig.Output(0);
            const std::vector<float>& vPosition = m_Rig.Output(1);
            for (int i = 0; i < cPass; ++i)
            {
                const float x = 0.001f * vPosition[i] * kfRate;
                const float fExpected =
                    x >= 0.0f && x < m_vFile.size() ? pReference->ReadZeroPadded(x) : 0.0f;
                ASSERT_NEAR(vOut[i], fExpected, 2e-3f) << "pass " << iPass << ", sample " << i;
                m_fLowest = std::min(m_fLowest, vPosition[i]);
                m_fHighest = std::max(m_fHighest, vPosition[i]);
            }
        }
    }

    juce::File m_Folder;
    CStreamSink m_Sink;
    StreamRig m_Rig{0, 2};
    std::vector<float> m_vFile;
    CModule_PhasorRamp* m_pRamp = nullptr;
    CModule_PhSamplePlayer* m_pPlayer = nullptr;
    float m_fLowest = 1e30f;
    float m_fHighest = -1e30f;
};
}  // namespace

// A loop around the first block boundary plays the file's samples on both
// sides of it, again and again, in host blocks of any size.
TEST_F(SampleStreamingTest, LoopAcrossABlockBoundaryPlaysTheFile)
{
    const int cSamples = CSampleBlock::kcSamples + 5000;
    const int iSample = Register(cSamples);
    ASSERT_GT(iSample, 0);
    Build(iSample);
    const float fBoundaryMs = CSampleBlock::kcSamples * 1000.0f / kfRate;
    Send(kiRamp, et_setMarker, fBoundaryMs - 30.0f, 0);
    Send(kiRamp, et_setMarker, fBoundaryMs - 20.0f, 2);
    Send(kiRamp, et_setMarker, fBoundaryMs + 40.0f, 3);
    Send(kiRamp, et_setLoopMode, 0.0f, 1);
    Send(kiRamp, et_setGate, 0.0f, 1);
    PlayAndCompare(40, 173);
    EXPECT_LT(m_fLowest, fBoundaryMs - 19.0f);
    EXPECT_GT(m_fHighest, fBoundaryMs + 39.0f);
    // Both blocks are cached and the player holds one of them.
    EXPECT_EQ(m_Rig.Stream().GetSamplePool().GetBlockCount(), 2);
}

// Played to its end the ramp stops. A released sample stays while the player
// holds one of its blocks, and leaves the pool once it plays another.
TEST_F(SampleStreamingTest, PlaysToTheEndAndReleasedSamplesLeaveThePool)
{
    const int cSamples = 3000;
    const int iSample = Register(cSamples);
    Build(iSample);
    Send(kiRamp, et_setGate, 0.0f, 1);
    PlayAndCompare(15, 256);
    EXPECT_EQ(m_pRamp->GetPlayState(), CModule_PhasorRamp::ps_stopped);
    EXPECT_GT(m_fHighest, 67.0f);

    CSamplePool& pool = m_Rig.Stream().GetSamplePool();
    pool.Release(iSample);
    pool.Housekeeping();
    EXPECT_NE(pool.GetDescriptor(iSample), nullptr);
    const int iOther = Register(cSamples, "other.wav");
    ASSERT_NE(iOther, iSample);
    Send(kiPlayer, et_setResource, 0.0f, iOther);
    m_Rig.Run(16);
    pool.Housekeeping();
    EXPECT_EQ(pool.GetDescriptor(iSample), nullptr);
    EXPECT_EQ(pool.GetBlock(iSample, 0), nullptr);
    // The ramp rests at 0: the player reads the other file's first sample.
    EXPECT_NEAR(m_Rig.Output(0)[15], m_vFile[0], 1e-6f);
}
