#pragma once

#include <cstdint>
#include <cstdio>

#include "kab/module/CModule.h"

// Records what reaches it into "dbgdump<n>.wav" in the current directory
// (16-bit mono PCM, marked 44100 Hz whatever the stream's rate), for
// inspecting a graph: its input signal (mode 0), a mark at the start of every
// host block (1) or sub-block (2), or the share of voices in use (3). It is
// always run, so its source runs even when no host output needs it. The file's
// header is completed when the module is destroyed.
class CModule_DbgDump : public CModule
{
public:
    enum Mode
    {
        dm_signal = 0,
        dm_blockMarks = 1,
        dm_subBlockMarks = 2,
        dm_voiceShare = 3
    };

    CModule_DbgDump();
    ~CModule_DbgDump() override;

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

    bool IsRecording() const { return m_pFile != nullptr; }

private:
    int16_t SignalSample(float fInput) const;
    int16_t VoiceShare() const;

    float* m_pIn;
    std::FILE* m_pFile;
    int32_t m_cSamples;
    float m_fGain;
    int32_t m_iMode;
    bool m_bMark;
};

CModule* CreateModule_DbgDump();
