/*
 * Tests reading one channel of a WAVE file, both directly through CWaveFileReader and through
 * CStreamSink, which keeps a reader open for the last stream id it read. Small helpers build RIFF
 * files byte by byte in little-endian order, so a test can shape the format and data chunks,
 * reorder them or lie about their sizes. WaveTest writes each file into a fresh temporary folder
 * and returns a StreamInfo naming it. Read then asks the sink for samples into a buffer prefilled
 * with 99. Results cover sample formats, silence outside the data, malformed files and the sink's
 * caching.
 */
#include "kab/sample/StreamInfo.h"
#include "qel/stream/CStreamSink.h"
#include "qel/stream/CWaveFileReader.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Low byte first, the byte order RIFF uses.
void Append16(Bytes& v, uint16_t u)
{
    v.push_back(static_cast<unsigned char>(u));
    v.push_back(static_cast<unsigned char>(u >> 8));
}

void Append32(Bytes& v, uint32_t u)
{
    // Low half first, so a 32-bit value also comes out little-endian.
    Append16(v, static_cast<uint16_t>(u));
    Append16(v, static_cast<uint16_t>(u >> 16));
}

// Writes the id, a 32-bit size counting only the body, then the body. When bPad is set, an odd
// body is followed by a pad byte so the next chunk starts at an even offset. The outer RIFF chunk
// is built without padding.
Bytes Chunk(const char* szId, const Bytes& body, bool bPad = true)
{
    Bytes v(szId, szId + 4);
    Append32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (bPad && body.size() % 2 == 1)
        v.push_back(0);
    return v;
}

// A chunk header that claims any size, with the body that follows it.
Bytes LyingChunk(const char* szId, uint32_t cbClaimed, const Bytes& body)
{
    Bytes v(szId, szId + 4);
    Append32(v, cbClaimed);
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// Builds a 16-byte format body: tag, channel count, 44100 Hz, byte rate, block align and bits per
// sample. A negative cbBlockAlign is derived as whole bytes per sample times channels, so stereo
// 24-bit gives 2 * 3 = 6. cbExtra zero bytes follow, and tag 3 marks float samples.
Bytes Format(uint16_t cChannels, uint16_t cBits, int cbBlockAlign = -1, size_t cbExtra = 0, uint16_t nTag = 1)
{
    const uint16_t cbAlign = cbBlockAlign >= 0 ? static_cast<uint16_t>(cbBlockAlign)
                                               : static_cast<uint16_t>(cChannels * ((cBits + 7) / 8));
    Bytes v;
    Append16(v, nTag);
    Append16(v, cChannels);
    Append32(v, 44100);
    Append32(v, 44100u * cbAlign);
    Append16(v, cbAlign);
    Append16(v, cBits);
    v.resize(v.size() + cbExtra, 0);
    return v;
}

// Each value goes through int16_t first, so a negative one is stored in two's complement, e.g. -1
// as 0xffff.
Bytes Pcm16(std::initializer_list<int> values)
{
    Bytes v;
    for (int i : values)
        Append16(v, static_cast<uint16_t>(static_cast<int16_t>(i)));
    return v;
}

// The form type leads the body, followed by the chunks in the order given.
Bytes Wave(std::initializer_list<Bytes> chunks, const char* szForm = "WAVE")
{
    Bytes body(szForm, szForm + 4);
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    return Chunk("RIFF", body, false);
}

// 16-bit samples scale by 1/32768, so -32768 reads as exactly -1 and 32767 as just under 1.
const float kf16 = 1.0f / 32768.0f;

class WaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests run side by side in separate processes: a unique name keeps
        // each in its own folder.
        m_Folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("qel_wave_test_" + juce::Uuid().toString());
        ASSERT_TRUE(m_Folder.createDirectory());
    }
    void TearDown() override { m_Folder.deleteRecursively(); }

    // Writes the bytes to szName in the test folder and returns format 1, kind 0 info naming that
    // path and the channel to read.
    StreamInfo Info(const Bytes& file, int nChannel = 0, const char* szName = "a.wav")
    {
        const juce::File path = m_Folder.getChildFile(szName);
        path.replaceWithData(file.data(), file.size());
        StreamInfo info = {};
        info.iFormat = 1;
        info.iKind = 0;
        info.nChannel = nChannel;
        // info was zeroed, so copying at most size - 1 bytes keeps its last byte as the terminator
        // even for a long path.
        std::strncpy(info.szPath, path.getFullPathName().toRawUTF8(), sizeof info.szPath - 1);
        return info;
    }

    // The 99s make any sample the sink fails to write stand out against expected zeros.
    std::vector<float> Read(const StreamInfo& info, int iFirst, int cCount)
    {
        // A new stream id each time: the sink keeps one reader per id.
        std::vector<float> v(static_cast<size_t>(cCount), 99.0f);
        m_Sink.ReadStream(++m_iLastId, &info, iFirst, cCount, v.data());
        return v;
    }

    juce::File m_Folder;
    CStreamSink m_Sink;
    int m_iLastId = 100;
};

// Stereo, 16-bit: left counts up from 1, right down from -1, five frames.
const Bytes kStereo16 =
    Wave({Chunk("fmt ", Format(2, 16)), Chunk("data", Pcm16({1, -1, 2, -2, 3, -3, 4, -4, 32767, -32768}))});
}

TEST_F(WaveTest, ReadsOneChannelOf16BitFrames)
{
    // Channel 1 of interleaved frames takes every second value, starting with the second one. The
    // last frame's -32768 scales to exactly -1.
    EXPECT_EQ(Read(Info(kStereo16, 1), 0, 3), (std::vector<float>{-1 * kf16, -2 * kf16, -3 * kf16}));
    EXPECT_EQ(Read(Info(kStereo16, 0), 3, 2), (std::vector<float>{4 * kf16, 32767 * kf16}));
    EXPECT_EQ(Read(Info(kStereo16, 1), 4, 1), std::vector<float>{-1.0f});
}

TEST_F(WaveTest, OutsideTheSamplesIsSilence)
{
    // Reads that run past the five frames, start before frame 0, lie wholly outside them, or name
    // a channel the file lacks (2 or -1) all fill with zeros rather than leaving the 99s.
    EXPECT_EQ(Read(Info(kStereo16, 0), 1, 10), (std::vector<float>{2 * kf16, 3 * kf16, 4 * kf16, 32767 * kf16, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Read(Info(kStereo16, 0), -2, 4), (std::vector<float>{0, 0, 1 * kf16, 2 * kf16}));
    EXPECT_EQ(Read(Info(kStereo16, 0), 100, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(Read(Info(kStereo16, 2), 0, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(Read(Info(kStereo16, -1), 0, 2), (std::vector<float>{0, 0}));
}

TEST_F(WaveTest, Converts24BitAndFloatSamples)
{
    // Each 24-bit sample is three little-endian bytes. Scaling by 1/8388608 maps -0x800000 to -1
    // and 0x400000 to 0.5.
    Bytes pcm24;
    for (int32_t i : {0x7fffff, -0x800000, -1, 0x400000})
    {
        pcm24.push_back(static_cast<unsigned char>(i));
        pcm24.push_back(static_cast<unsigned char>(i >> 8));
        pcm24.push_back(static_cast<unsigned char>(i >> 16));
    }
    const Bytes wave24 = Wave({Chunk("fmt ", Format(1, 24)), Chunk("data", pcm24)});
    EXPECT_EQ(Read(Info(wave24), 0, 4),
              (std::vector<float>{8388607.0f / 8388608.0f, -1.0f, -1.0f / 8388608.0f, 0.5f}));

    Bytes pcm32;
    for (float f : {0.25f, -1.5f, 3.0e-9f})
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Append32(pcm32, u);
    }
    // Tag 3 with 32 bits passes floats through unchanged, even beyond ±1.
    const Bytes wave32 = Wave({Chunk("fmt ", Format(1, 32, -1, 0, 3)), Chunk("data", pcm32)});
    EXPECT_EQ(Read(Info(wave32), 0, 3), (std::vector<float>{0.25f, -1.5f, 3.0e-9f}));

    // 8-bit samples are not converted and read as silence.
    const Bytes wave8 = Wave({Chunk("fmt ", Format(1, 8)), Chunk("data", Bytes{10, 20, 30, 40})});
    EXPECT_EQ(Read(Info(wave8), 0, 2), (std::vector<float>{0, 0}));
}

TEST_F(WaveTest, ChunksInAnyOrderWithPadBytesAndExtraFormatBytes)
{
    // Data comes before the format and after an odd-sized LIST chunk whose pad byte must be
    // stepped over. The format body also carries two extra bytes, yet the reader still finds both
    // chunks.
    const Bytes dataFirst = Wave({Chunk("LIST", Bytes{1, 2, 3}), Chunk("data", Pcm16({5, 6})),
                                  Chunk("fmt ", Format(1, 16, -1, 2))});
    CWaveFileReader reader;
    const StreamInfo info = Info(dataFirst);
    ASSERT_TRUE(reader.Open(&info));
    float rg[2];
    reader.ReadChannel(&info, 0, 2, rg);
    EXPECT_EQ(rg[0], 5 * kf16);
    EXPECT_EQ(rg[1], 6 * kf16);
}

TEST_F(WaveTest, UntrustworthyFilesDoNotOpen)
{
    const Bytes data = Chunk("data", Pcm16({1, 2}));
    // Cut to 14 bytes, the format body loses its bits-per-sample field.
    Bytes shortFormat = Format(1, 16);
    shortFormat.resize(14);
    struct Case
    {
        const char* szWhat;
        Bytes file;
    };
    // Block align must match channels times bytes per sample: 2 is too small for stereo 16-bit and
    // 6 too large for mono. Sizes that reach past the file's end, a missing format, and files too
    // short for a RIFF header all fail to open.
    const Case rgCases[] = {
        {"no format", Wave({data})},
        {"not WAVE", Wave({Chunk("fmt ", Format(1, 16)), data}, "AVI ")},
        {"no channels", Wave({Chunk("fmt ", Format(0, 16, 2)), data})},
        {"block align too small", Wave({Chunk("fmt ", Format(2, 16, 2)), data})},
        {"block align too large", Wave({Chunk("fmt ", Format(1, 16, 6)), data})},
        {"zero-sized frames", Wave({Chunk("fmt ", Format(1, 0)), data})},
        {"format chunk of 14 bytes", Wave({Chunk("fmt ", shortFormat), data})},
        {"format chunk claims 16, file ends", Wave({LyingChunk("fmt ", 16, Bytes{1, 0, 1, 0})})},
        {"chunk larger than the file", Wave({LyingChunk("JUNK", 0xffffffffu, Bytes{1, 2}), Chunk("fmt ", Format(1, 16)), data})},
        {"data before a missing format", Wave({LyingChunk("data", 0x7ffffff0u, Pcm16({1, 2}))})},
        {"only the RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F'}},
        {"empty", Bytes{}},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        // After a failed Open, reading yields zeros both from the reader and through the sink.
        const StreamInfo info = Info(c.file);
        CWaveFileReader reader;
        EXPECT_FALSE(reader.Open(&info));
        float rg[2] = {5.0f, 5.0f};
        reader.ReadChannel(&info, 0, 2, rg);
        EXPECT_EQ(rg[0], 0.0f);
        EXPECT_EQ(rg[1], 0.0f);
        EXPECT_EQ(Read(info, 0, 2), (std::vector<float>{0, 0}));
    }
    CWaveFileReader reader;
    StreamInfo missing = Info(kStereo16);
    // A path that cannot be opened fails the same way.
    std::strcpy(missing.szPath, "/nonexistent/folder/a.wav");
    EXPECT_FALSE(reader.Open(&missing));
}

TEST_F(WaveTest, ADataChunkThatClaimsTooMuchReadsToTheEndOfTheFile)
{
    // The data chunk claims far more than the file holds, so reading stops at the file's end.
    // Sample 1 is real and the two beyond it are silence.
    const Bytes file = Wave({Chunk("fmt ", Format(1, 16)), LyingChunk("data", 0xfffffff0u, Pcm16({7, 8}))});
    EXPECT_EQ(Read(Info(file), 1, 3), (std::vector<float>{8 * kf16, 0, 0}));
}

TEST_F(WaveTest, TheSinkReadsOnlyWaveFilesByPath)
{
    StreamInfo info = Info(kStereo16);
    // Kind 1 and format 2 each read as silence, and CreateReader returns nullptr for them or for
    // null info.
    info.iKind = 1;
    EXPECT_EQ(Read(info, 0, 2), (std::vector<float>{0, 0}));
    info.iKind = 0;
    info.iFormat = 2;
    EXPECT_EQ(Read(info, 0, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(m_Sink.CreateReader(1, &info), nullptr);
    EXPECT_EQ(m_Sink.CreateReader(1, nullptr), nullptr);
}

TEST_F(WaveTest, TheSinkKeepsTheLastStreamOpen)
{
    const StreamInfo first = Info(kStereo16, 0, "first.wav");
    const StreamInfo second = Info(Wave({Chunk("fmt ", Format(1, 16)), Chunk("data", Pcm16({100, 200}))}), 0, "second.wav");
    float rg[2];
    m_Sink.ReadStream(1, &first, 0, 2, rg);
    ASSERT_EQ(rg[1], 2 * kf16);

    // The open file survives its deletion while stream 1 stays cached...
    ASSERT_TRUE(juce::File(first.szPath).deleteFile());
    m_Sink.ReadStream(1, &first, 2, 2, rg);
    EXPECT_EQ(rg[0], 3 * kf16);
    EXPECT_EQ(rg[1], 4 * kf16);

    // ...but another stream replaces the reader, and stream 1 must be opened again.
    m_Sink.ReadStream(2, &second, 0, 2, rg);
    EXPECT_EQ(rg[1], 200 * kf16);
    // Reopening the deleted file fails, so stream 1 now reads silence.
    m_Sink.ReadStream(1, &first, 0, 2, rg);
    EXPECT_EQ(rg[0], 0.0f);
    EXPECT_EQ(rg[1], 0.0f);
}
