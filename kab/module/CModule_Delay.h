#pragma once

#include <cstdint>

#include "kab/platform/CSamplePages.h"
#include "kab/module/CDelayLine.h"
#include "kab/module/CModule.h"

class CInterpolator;
class CInterpolator_4SampleCubic;

// An interpolated delay line: input 0 is written into a circular line and read
// back (own time + input 1) milliseconds later. The line's length comes from a
// maximum time sent as a module message and from the sample rate.
class CModule_Delay : public CModule
{
public:
    // Module message kinds (the first int32 of the message; the second is the
    // value).
    enum MessageKind
    {
        mk_maxTime = 0
    };

    // The line holds at most 2^24 samples: its length and positions are floats
    // holding integers, exact only up to there.
    static constexpr int kcMaxLength = 1 << 24;

    CModule_Delay();
    ~CModule_Delay() override;

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    uint32_t WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs) override;
    void SetSampleRate(float fRate) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;
    void Message(void* pData) override;

    // The line's length in samples; 0 while there is no line.
    int GetLength() const { return m_Line.GetLength(); }

private:
    // Makes a silent line for the current maximum at this rate; false (and no
    // line) when it has no sample or the system refuses its memory.
    bool Allocate(float fRate);
    // Makes sure the pages hold cLength samples, mapping new pages in place of
    // the old when they are too few; false when the system refuses.
    bool Map(int cLength);
    // The block's reads before its writes (CDelayLine::ReadAhead), with the
    // time input at the cursor; false when they cannot be.
    bool ReadAhead(int cCount, bool bStaticTime);
    // Reads the next cCount samples ahead in a feedback run, as the ticks
    // would output them; false, changing nothing, when they cannot be.
    bool ReadRunAhead(int cCount);
    // The per-sample write and read over a block, on a local copy of the line.
    template <class TInterpolator>
    void ProcessLine(TInterpolator& interpolator, int cCount);
    void WriteBlock(int cCount);
    bool TimeInputIsComplete() const;
    // Takes ownership of the new interpolator and deletes the old one.
    void SetInterpolator(CInterpolator* pInterpolator);

    CInterpolator* m_pInterpolator;
    CDelayLine m_Line;
    float m_fTime;
    float m_fMaxTime;
    // The line's memory, which may be longer than the line.
    CSamplePages m_Pages;
    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut;
    float m_fSamplesPerMs;
    // The interpolator when it is the cubic one, read without a virtual call;
    // null for the other types.
    CInterpolator_4SampleCubic* m_pCubic;
    // A feedback run reads its sub-block ahead at the first sample when its
    // time is there before the run, or later once the run has computed it;
    // then the output buffer's samples m_iReadAheadBegin up to
    // m_iReadAheadEnd hold their finished outputs, and the first of them
    // writes the line at m_iReadAheadWrite.
    bool m_bReadAheadDue;
    int32_t m_iReadAheadBegin;
    int32_t m_iReadAheadEnd;
    int32_t m_iReadAheadWrite;
};

CModule* CreateModule_Delay();
