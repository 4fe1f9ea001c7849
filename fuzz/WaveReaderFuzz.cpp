// A wave file from anywhere read through the stream's reader, whatever the
// file claims about itself, at any place and of any channel. The first four
// bytes choose the channel and the reads; the rest is the file.
#include "kab/sample/StreamInfo.h"
#include "qel/stream/CWaveFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string FilePath()
{
    const char* szFolder = std::getenv("TMPDIR");
    return std::string(szFolder != nullptr ? szFolder : "/tmp") + "/velto-fuzz-wave-" + std::to_string(getpid())
         + ".wav";
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData < 4)
        return 0;
    static const std::string s_strPath = FilePath();
    FILE* pFile = std::fopen(s_strPath.c_str(), "wb");
    if (pFile == nullptr)
        return 0;
    std::fwrite(pData + 4, 1, cbData - 4, pFile);
    std::fclose(pFile);

    StreamInfo info = {};
    info.iKind = 0;
    info.nChannel = pData[0] % 4 - 1;
    info.cSamples = 1 << 20;
    info.fSampleRate = 44100.0f;
    s_strPath.copy(info.szPath, sizeof info.szPath - 1);
    CWaveFileReader reader;
    if (reader.Open(&info))
    {
        const int iFirst = (pData[1] | (pData[2] << 8)) - 256;
        const int cCount = pData[3] * 4;
        std::vector<float> vSamples(static_cast<size_t>(cCount) + 1);
        // A read, the one that continues it, and one that starts over.
        reader.ReadChannel(&info, iFirst, cCount, vSamples.data());
        reader.ReadChannel(&info, iFirst + cCount, cCount, vSamples.data());
        reader.ReadChannel(&info, 0, cCount, vSamples.data());
    }
    unlink(s_strPath.c_str());
    return 0;
}
