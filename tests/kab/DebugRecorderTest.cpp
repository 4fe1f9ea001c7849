#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_DbgDump.h"
#include "kab/voice/CVoiceManager.h"
#include "support/WorkingFolder.h"

namespace
{
// A recording read back: its header fields and its samples.
struct Recording
{
    std::string sRiff;
    uint32_t cRiffBytes = 0;
    std::string sFormat;
    uint16_t iPcm = 0;
    uint16_t cChannels = 0;
    uint32_t iRate = 0;
    uint32_t cBytesPerSecond = 0;
    uint16_t cBlockAlign = 0;
    uint16_t cBits = 0;
    std::string sData;
    uint32_t cDataBytes = 0;
    std::vector<int16_t> vSamples;
};

uint32_t LittleEndian(const std::vector<uint8_t>& v, size_t i, int cBytes)
{
    uint32_t u = 0;
    for (int k = 0; k < cBytes; ++k)
        u |= static_cast<uint32_t>(v[i + k]) << (8 * k);
    return u;
}

bool Read(const std::string& sPath, Recording* pRecording)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    std::vector<uint8_t> v;
    int c;
    while ((c = std::fgetc(pFile)) != EOF)
        v.push_back(static_cast<uint8_t>(c));
    std::fclose(pFile);
    if (v.size() < 44)
        return false;
    Recording& r = *pRecording;
    r.sRiff.assign(v.begin(), v.begin() + 4);
    r.cRiffBytes = LittleEndian(v, 4, 4);
    r.sFormat.assign(v.begin() + 8, v.begin() + 16);
    r.iPcm = static_cast<uint16_t>(LittleEndian(v, 20, 2));
    r.cChannels = static_cast<uint16_t>(LittleEndian(v, 22, 2));
    r.iRate = LittleEndian(v, 24, 4);
    r.cBytesPerSecond = LittleEndian(v, 28, 4);
    r.cBlockAlign = static_cast<uint16_t>(LittleEndian(v, 32, 2));
    r.cBits = static_cast<uint16_t>(LittleEndian(v, 34, 2));
    r.sData.assign(v.begin() + 36, v.begin() + 40);
    r.cDataBytes = LittleEndian(v, 40, 4);
    for (size_t i = 44; i + 1 < v.size(); i += 2)
        r.vSamples.push_back(static_cast<int16_t>(LittleEndian(v, i, 2)));
    return true;
}

// Every test records into a fresh temporary folder made the current
// directory, and returns to where it was.
class DebugRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder.emplace("velto-dbgdump");
        ASSERT_FALSE(m_Folder->Path().empty());
    }
    void TearDown() override { m_Folder.reset(); }
    std::vector<std::string> Files() const { return m_Folder->Files(); }
    // The single recording in the folder.
    Recording Only()
    {
        Recording r;
        const std::vector<std::string> v = Files();
        EXPECT_EQ(v.size(), 1u);
        if (v.size() == 1)
        {
            EXPECT_TRUE(Read(m_Folder->Path() + "/" + v[0], &r));
        }
        return r;
    }

    std::optional<CWorkingFolder> m_Folder;
};

// A recorder fed by a signal in the post chain, with no host output.
class RecorderRig
{
public:
    explicit RecorderRig(std::function<float(long)> fnInput)
    {
        m_Rig.AddSignal(ModuleRig::kiSignal, std::move(fnInput), sf_dynamic);
        m_pRecorder =
            m_Rig.Rig().Add<CModule_DbgDump>(mt_dbgDump, ct_post, ModuleRig::kiModule);
        if (m_pRecorder != nullptr)
            m_Rig.Stream().Connect(ct_post, ModuleRig::kiSignal, 0, ct_post, ModuleRig::kiModule,
                                   0);
        m_Rig.Stream().Start();
    }
    ModuleRig m_Rig{48000.0f};
    CModule_DbgDump* m_pRecorder = nullptr;
};
}  // namespace

// Mode 0 keeps the low 16 bits of int(32767 × input × gain): loud values wrap,
// not-a-number records 0 and values past the 32-bit range are held at its ends
// first. The header says 16-bit mono PCM at 44100 Hz whatever the stream's
// rate, with the data size of the samples recorded.
TEST_F(DebugRecorderTest, RecordsTheSignalAsSixteenBitSamples)
{
    const float kfInf = std::numeric_limits<float>::infinity();
    const std::vector<float> vInput = {0.5f,  -0.5f,  1.5f,  0.0f,    std::nanf(""),
                                       1e10f, -1e10f, kfInf, -kfInf, 0.25f};
    const std::vector<int16_t> vExpected = {16383, -16383, static_cast<int16_t>(49150 - 65536),
                                            0,     0,      -1, 0, -1, 0, 8191};
    {
        RecorderRig rig([&](long i) { return vInput[i % vInput.size()]; });
        ASSERT_NE(rig.m_pRecorder, nullptr);
        rig.m_Rig.Run(10);
        rig.m_Rig.Send(et_setValue, 2.0f);
        rig.m_Rig.Run(10);
    }
    Recording r = Only();
    EXPECT_EQ(r.sRiff, "RIFF");
    EXPECT_EQ(r.cRiffBytes, 36u + 40u);
    EXPECT_EQ(r.sFormat, "WAVEfmt ");
    EXPECT_EQ(r.iPcm, 1);
    EXPECT_EQ(r.cChannels, 1);
    EXPECT_EQ(r.iRate, 44100u);
    EXPECT_EQ(r.cBytesPerSecond, 88200u);
    EXPECT_EQ(r.cBlockAlign, 2);
    EXPECT_EQ(r.cBits, 16);
    EXPECT_EQ(r.sData, "data");
    EXPECT_EQ(r.cDataBytes, 40u);
    ASSERT_EQ(r.vSamples.size(), 20u);
    EXPECT_EQ(std::vector<int16_t>(r.vSamples.begin(), r.vSamples.begin() + 10), vExpected);
    EXPECT_EQ(r.vSamples[10], 32767);  // 0.5 at gain 2
    EXPECT_EQ(r.vSamples[19], 16383);  // 0.25 at gain 2
}

// Host blocks of 512 run as two sub-blocks of 256: mode 1 marks once per host
// block, mode 2 once per sub-block; mode 3 without voices records 0.
TEST_F(DebugRecorderTest, MarksHostBlocksOrSubBlocks)
{
    struct Case
    {
        int iMode;
        std::vector<int> vMarks;
    };
    const Case prgCases[] = {{1, {0, 512}}, {2, {0, 256, 512, 768}}, {3, {}}};
    for (const Case& c : prgCases)
    {
        SCOPED_TRACE(c.iMode);
        {
            RecorderRig rig([](long) { return 0.7f; });
            ASSERT_NE(rig.m_pRecorder, nullptr);
            rig.m_Rig.Send(et_setDebugDumpMode, 0.0f, c.iMode);
            rig.m_Rig.Run(512);
            rig.m_Rig.Run(512);
        }
        Recording r = Only();
        EXPECT_EQ(r.cDataBytes, 2u * 1024u);
        ASSERT_EQ(r.vSamples.size(), 1024u);
        std::vector<int> vMarks;
        for (int i = 0; i < 1024; ++i)
        {
            if (r.vSamples[i] == 10000)
                vMarks.push_back(i);
            else if (c.iMode != 3)
                ASSERT_EQ(r.vSamples[i], -10000) << i;
            else
                ASSERT_EQ(r.vSamples[i], 0) << i;
        }
        EXPECT_EQ(vMarks, c.vMarks);
        TearDown();
        SetUp();
    }
}

// Mode 3 records the share of the voice chains in use, of 32767.
TEST_F(DebugRecorderTest, RecordsTheShareOfVoicesInUse)
{
    {
        RecorderRig rig([](long) { return 0.0f; });
        ASSERT_NE(rig.m_pRecorder, nullptr);
        CAudioStream& stream = rig.m_Rig.Stream();
        ASSERT_TRUE(stream.SetDynamicChainCount(3));
        ASSERT_EQ(stream.GetVoiceManager()->GetVoiceCount(), 3);
        rig.m_Rig.Send(et_setDebugDumpMode, 0.0f, 3);
        rig.m_Rig.Run(32);
        CEvent allocate = MakeEvent(0, 0, 0, et_allocateVoice);
        allocate.iVoice = 60;
        rig.m_Rig.Rig().Post({allocate});
        rig.m_Rig.Run(32);
    }
    Recording r = Only();
    ASSERT_EQ(r.vSamples.size(), 64u);
    EXPECT_EQ(r.vSamples[31], 0);
    EXPECT_EQ(r.vSamples[32], 32767 / 3);
    EXPECT_EQ(r.vSamples[63], 32767 / 3);
}

// Each recorder of the process takes the next number.
TEST_F(DebugRecorderTest, RecordersNumberTheirFiles)
{
    {
        RecorderRig first([](long) { return 0.0f; });
        first.m_Rig.Run(16);
        RecorderRig second([](long) { return 0.0f; });
        second.m_Rig.Run(16);
    }
    const std::vector<std::string> vFiles = Files();
    ASSERT_EQ(vFiles.size(), 2u);
    int iFirst = 0;
    int iSecond = 0;
    ASSERT_EQ(std::sscanf(vFiles[0].c_str(), "dbgdump%d.wav", &iFirst), 1);
    ASSERT_EQ(std::sscanf(vFiles[1].c_str(), "dbgdump%d.wav", &iSecond), 1);
    EXPECT_EQ(std::abs(iSecond - iFirst), 1);
}

// A folder where no file can be made: the recorder sits every sub-block out,
// its source still runs, and nothing breaks.
TEST_F(DebugRecorderTest, AFileThatCannotBeMadeLeavesTheRecorderIdle)
{
    const std::string sGone = m_Folder->Path() + "/gone";
    ASSERT_EQ(mkdir(sGone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(sGone.c_str()), 0);
    ASSERT_EQ(rmdir(sGone.c_str()), 0);
    {
        long cRead = 0;
        RecorderRig rig([&](long) {
            ++cRead;
            return 0.5f;
        });
        ASSERT_NE(rig.m_pRecorder, nullptr);
        rig.m_Rig.Run(64);
        rig.m_Rig.Run(64);
        EXPECT_FALSE(rig.m_pRecorder->IsRecording());
        EXPECT_EQ(cRead, 128);
    }
    EXPECT_TRUE(Files().empty());
}
