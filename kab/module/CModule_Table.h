#pragma once

#include <cstdint>

#include "kab/module/VoiceEnvelope.h"

// One point of a table envelope: a segment of a type that reaches fValue in
// fDuration time units, starting at fStart (the sum of the durations before).
struct TablePoint
{
    int32_t iType;
    float fDuration;
    float fValue;
    // Shape of a curved segment, in (0, 1): the normalised curve passes
    // through (1 - fCurve, fCurve); 0.5 is a straight line.
    float fCurve;
    float fStart;
};

// A gate-driven multi-segment envelope of up to 128 points, played from point
// 0 when the gate opens, looping between two points while it is held and
// continuing from a release point when it closes, until an end point. Times
// are milliseconds, or thousandths of a beat with tempo sync. With voice
// control on it reports its release and its end to the stream.
class CModule_Table : public CVoiceEnvelope
{
public:
    static constexpr int kcPoints = 128;

    enum PointType
    {
        pt_end = 0,
        pt_step = 1,
        pt_linear = 2,
        pt_curved = 3
    };
    enum State
    {
        ts_off = kiSilent,
        ts_running = 1,
        ts_released = 2
    };

    CModule_Table();
    ~CModule_Table() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    int GetState() const { return m_iState; }
    int GetIndex() const { return m_iIndex; }
    double GetTime() const { return m_dTime; }

private:
    struct Curve
    {
        float fStartTime;
        float fStartValue;
        float fDuration;
        float fSpan;
        float fExponent;
    };

    void Gate(bool bOn) override;
    void StartSegment(int iIndex);
    void SetTime(double dTime);
    void Elapse(int cSamples);
    void AdvanceIfDue();
    void Advance();
    int ComputeSamplesLeft() const;
    int SamplesLeft() const { return m_cSegmentLeft > 0 ? m_cSegmentLeft : 0; }
    void RecomputeStarts(int iFrom);
    void RunCurve(int cCount);
    void HandlePointEvent(const CEvent& event, int iPoint);
    static bool PointIndex(const CEvent& event, int* piPoint);

    float* m_pOut;
    // Slot kcPoints is an end point that no event writes: an index that runs
    // past the table, or a release point after the last slot, ends there.
    TablePoint m_Points[kcPoints + 1];
    double m_dTime;
    int32_t m_iIndex;
    int32_t m_iLoopStart;
    int32_t m_iLoopEnd;
    int32_t m_iReleasePoint;
    float m_fValue;
    float m_fStartValue;
    float m_fSlope;
    Curve m_Curve;
    float m_fTimeScale;
    bool m_bTempoSync;
    // Time units per sample. The time is counted in samples from where it was
    // last set (m_dTimeBase), so that it is the same however the sub-blocks
    // are cut.
    double m_dStep;
    double m_dTimeBase;
    int64_t m_cElapsed;
    // Samples until the current segment ends, taken when it starts or the
    // time is moved, and counted down.
    int32_t m_cSegmentLeft;
    // What is left of the curve chunk being drawn.
    int32_t m_cChunkLeft;
    float m_fChunkStep;
};

CModule* CreateModule_Table();
