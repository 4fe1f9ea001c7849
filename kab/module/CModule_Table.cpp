#include "kab/module/CModule_Table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// A curved segment's goal is taken once per chunk of this many samples and
// reached in equal steps.
static const int kcCurveChunk = 16;
// Curve shapes are held inside (0, 1), where the exponent is finite.
static const float kfCurveMargin = 1e-6f;
// A static output counts as silent below this level.
static const float kfSilentLevel = 4e-5f;

static float CurveExponent(float fCurve)
{
    if (std::isnan(fCurve))
        fCurve = 0.5f;
    fCurve = std::min(std::max(fCurve, kfCurveMargin), 1.0f - kfCurveMargin);
    return std::log(fCurve) / std::log(1.0f - fCurve);
}

CModule_Table::CModule_Table()
    : CVoiceEnvelope(ts_running, ts_released, true),
      m_pOut(nullptr),
      m_Points{},
      m_dTime(0.0),
      m_iIndex(0),
      m_iLoopStart(0),
      m_iLoopEnd(kcPoints - 1),
      m_iReleasePoint(0),
      m_fValue(0.0f),
      m_fStartValue(0.0f),
      m_fSlope(0.0f),
      m_Curve{},
      m_fTimeScale(1.0f),
      m_bTempoSync(false),
      m_dStep(0.0),
      m_dTimeBase(0.0),
      m_cElapsed(0),
      m_cSegmentLeft(0),
      m_cChunkLeft(0),
      m_fChunkStep(0.0f)
{
    m_cInputs = 0;
    m_cOutputs = 1;
}

CModule_Table::~CModule_Table() = default;

bool CModule_Table::Init()
{
    for (TablePoint& point : m_Points)
        point = TablePoint{pt_end, 0.0f, 0.0f, 0.5f, 0.0f};
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// Samples until the current segment ends, from the time still to go; 0 once
// it is over, and none at all without a sample rate.
int CModule_Table::ComputeSamplesLeft() const
{
    const TablePoint& point = m_Points[m_iIndex];
    const float fRate = m_pStream->GetSampleRate();
    const float fUnitsLeft =
        static_cast<float>((point.fStart + point.fDuration - m_dTime) / m_fTimeScale);
    const double dSamples = std::ceil(fUnitsLeft * fRate / 1000.0f);
    if (!(dSamples > 0.0))
        return 0;
    return dSamples < static_cast<double>(INT_MAX) ? static_cast<int>(dSamples) : INT_MAX;
}

void CModule_Table::SetTime(double dTime)
{
    m_dTime = dTime;
    m_dTimeBase = dTime;
    m_cElapsed = 0;
}

void CModule_Table::Elapse(int cSamples)
{
    m_cElapsed += cSamples;
    m_dTime = m_dTimeBase + static_cast<double>(m_cElapsed) * m_dStep;
    m_cSegmentLeft -= cSamples;
}

void CModule_Table::StartSegment(int iIndex)
{
    const TablePoint& point = m_Points[iIndex];
    m_cSegmentLeft = ComputeSamplesLeft();
    switch (point.iType)
    {
    case pt_step:
        m_fValue = point.fValue;
        break;
    case pt_linear:
        m_fSlope = point.fDuration > 0.0f ? (point.fValue - m_fValue) / point.fDuration : 0.0f;
        break;
    case pt_curved:
        m_Curve.fStartTime = point.fStart;
        m_Curve.fStartValue = m_fValue;
        m_Curve.fDuration = point.fDuration;
        m_Curve.fSpan = point.fValue - m_fValue;
        m_Curve.fExponent = CurveExponent(point.fCurve);
        m_cChunkLeft = 0;
        break;
    default:
        // An end point, or a type no segment has.
        m_fValue = 0.0f;
        m_iState = ts_off;
        break;
    }
}

// At the loop end playback goes back to the loop start; else to the next
// point, which past the last slot is the end point behind the table.
void CModule_Table::Advance()
{
    if (m_iIndex == m_iLoopEnd)
    {
        m_iIndex = m_iLoopStart;
        SetTime(m_Points[m_iIndex].fStart);
    }
    else
    {
        m_iIndex = std::min(m_iIndex + 1, static_cast<int32_t>(kcPoints));
    }
    StartSegment(m_iIndex);
}

void CModule_Table::AdvanceIfDue()
{
    const TablePoint& point = m_Points[m_iIndex];
    if (m_dTime >= static_cast<double>(point.fStart) + point.fDuration)
        Advance();
}

void CModule_Table::RecomputeStarts(int iFrom)
{
    float fTime = m_Points[iFrom].fStart + m_Points[iFrom].fDuration;
    for (int j = iFrom + 1; j < kcPoints; ++j)
    {
        m_Points[j].fStart = fTime;
        fTime += m_Points[j].fDuration;
        if (m_Points[j].iType == pt_end)
            break;
    }
}

bool CModule_Table::Prepare()
{
    if (m_bTempoSync)
        m_fTimeScale = m_pStream->GetTransport().fTempo / 60.0f;
    const float fRate = m_pStream->GetSampleRate();
    const double dStep = fRate > 0.0f ? static_cast<double>(m_fTimeScale) * 1000.0 / fRate : 0.0;
    if (dStep != m_dStep)
    {
        SetTime(m_dTime);
        m_dStep = dStep;
        m_cSegmentLeft = ComputeSamplesLeft();
    }

    ReportVoice();

    const TablePoint& point = m_Points[m_iIndex];
    if (m_iState == ts_off || point.iType == pt_end)
        m_OutputPorts.SetZero(0);
    else if (point.iType == pt_step && SamplesLeft() >= m_pStream->GetBlockLength())
    {
        if (std::fabs(m_fValue) <= kfSilentLevel)
            m_OutputPorts.SetZero(0);
        else
            m_OutputPorts.SetStatic(0);
    }
    return true;
}

// Segments run for whole samples: a segment ends after the samples its time
// gives, wherever the sub-blocks are cut, and a segment with no sample left
// (no duration, or overrun by the one before) is passed over. Linear and
// curved segments write their value and then step it, so a segment's first
// sample is the value it starts from and its end value is the next segment's
// first sample.
void CModule_Table::Process(int cCount)
{
    if (m_OutputPorts.IsStatic(0))
    {
        if (m_OutputPorts.IsZero(0))
            m_OutputPorts.Skip(0, cCount);
        else
            FillConstant(m_OutputPorts, 0, m_pOut, cCount, m_fValue);
        if (m_iState != ts_off && m_Points[m_iIndex].iType != pt_end)
        {
            const int cLeft = SamplesLeft();
            Elapse(cCount);
            if (cLeft <= cCount)
            {
                SetTime(std::max(m_dTime, static_cast<double>(m_Points[m_iIndex].fStart) +
                                              m_Points[m_iIndex].fDuration));
                Advance();
            }
            else
            {
                AdvanceIfDue();
            }
        }
        return;
    }

    // Each point is passed over at most once per sample written, so a loop of
    // segments without samples cannot hold the sub-block up.
    int cPassed = 0;
    while (cCount > 0)
    {
        const TablePoint& point = m_Points[m_iIndex];
        if (m_iState == ts_off || point.iType == pt_end)
        {
            FillConstant(m_OutputPorts, 0, m_pOut, cCount, 0.0f);
            return;
        }
        const int cLeft = SamplesLeft();
        if (cLeft <= 0)
        {
            if (++cPassed > kcPoints)
            {
                FillConstant(m_OutputPorts, 0, m_pOut, cCount, m_fValue);
                return;
            }
            SetTime(std::max(m_dTime, static_cast<double>(point.fStart) + point.fDuration));
            Advance();
            continue;
        }
        cPassed = 0;
        const int cRun = std::min(cLeft, cCount);
        if (point.iType == pt_step)
        {
            FastFill(m_pOut, m_fValue, cRun);
            m_pOut += cRun;
        }
        else if (point.iType == pt_linear)
        {
            float fValue = m_fValue;
            const double dDelta = m_fSlope * m_dStep;
            for (int i = 0; i < cRun; ++i)
            {
                m_pOut[i] = fValue;
                fValue = static_cast<float>(fValue + dDelta);
            }
            m_fValue = fValue;
            m_pOut += cRun;
        }
        else
        {
            RunCurve(cRun);
        }
        Elapse(cRun);
        cCount -= cRun;
        if (cRun == cLeft)
            SetTime(std::max(m_dTime, static_cast<double>(point.fStart) + point.fDuration));
        AdvanceIfDue();
    }
}

// The curve's goal is evaluated once per chunk of up to 16 samples counted
// from the segment's start (one power per chunk); the samples between move to
// it in equal steps.
void CModule_Table::RunCurve(int cCount)
{
    const float fRate = m_pStream->GetSampleRate();
    const int cSegmentLeft = SamplesLeft();
    for (int i = 0; i < cCount; ++i)
    {
        if (m_cChunkLeft == 0)
        {
            const double dTime = m_dTimeBase + static_cast<double>(m_cElapsed + i) * m_dStep;
            const int cChunk = std::min(kcCurveChunk, cSegmentLeft - i);
            float fFraction = m_Curve.fDuration > 0.0f
                                  ? static_cast<float>(dTime - m_Curve.fStartTime) /
                                            m_Curve.fDuration +
                                        cChunk * m_fTimeScale * 1000.0f /
                                            (m_Curve.fDuration * fRate)
                                  : 1.0f;
            fFraction = std::min(std::max(fFraction, 0.0f), 1.0f);
            const float fGoal =
                m_Curve.fStartValue + m_Curve.fSpan * std::pow(fFraction, m_Curve.fExponent);
            m_fChunkStep = (fGoal - m_fValue) / cChunk;
            m_cChunkLeft = cChunk;
        }
        *m_pOut++ = m_fValue;
        m_fValue += m_fChunkStep;
        --m_cChunkLeft;
    }
}

bool CModule_Table::PointIndex(const CEvent& event, int* piPoint)
{
    // The index travels as a number in the float field.
    if (!(event.fValue >= 0.0f && event.fValue < static_cast<float>(kcPoints)))
        return false;
    *piPoint = static_cast<int>(event.fValue);
    return true;
}

// A gate on plays from point 0; a gate off continues at the release point.
void CModule_Table::Gate(bool bOn)
{
    if (bOn)
    {
        m_iState = ts_running;
        SetTime(0.0);
        m_iIndex = 0;
    }
    else
    {
        m_iState = ts_released;
        m_iIndex = m_iReleasePoint;
        SetTime(m_Points[m_iIndex].fStart);
    }
    StartSegment(m_iIndex);
}

bool CModule_Table::HandleEvent(const CEvent& event)
{
    if (HandleGateEvent(event))
        return true;
    switch (event.etType)
    {
    case et_setValue:
        m_fStartValue = event.fValue;
        return true;
    case et_clearTable:
        m_iState = ts_off;
        SetTime(0.0);
        m_iIndex = 0;
        for (int i = 0; i < kcPoints; ++i)
        {
            m_Points[i].iType = pt_end;
            m_Points[i].fDuration = 0.0f;
            m_Points[i].fValue = 0.0f;
            m_Points[i].fCurve = 0.0f;
        }
        RecomputeStarts(0);
        return true;
    case et_setTableTempoSync:
        m_bTempoSync = event.iValue != 0;
        return true;
    case et_deleteTablePoint:
    case et_insertTablePoint:
    case et_modifyTablePoint:
    case et_setTableLoop:
    {
        int iPoint;
        if (!PointIndex(event, &iPoint))
            return false;
        HandlePointEvent(event, iPoint);
        // The edit may have moved the time or the current segment's end.
        m_cSegmentLeft = ComputeSamplesLeft();
        return true;
    }
    default:
        return false;
    }
}

void CModule_Table::HandlePointEvent(const CEvent& event, int iPoint)
{
    TablePoint given{event.iValue, 0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(&given.fDuration, &event.iExtra0, sizeof(float));
    std::memcpy(&given.fValue, &event.iExtra1, sizeof(float));
    std::memcpy(&given.fCurve, &event.iExtra2, sizeof(float));
    switch (event.etType)
    {
    case et_deleteTablePoint:
    {
        const float fDuration = m_Points[iPoint].fDuration;
        for (int j = iPoint; j < kcPoints; ++j)
        {
            const TablePoint& next = m_Points[j + 1];
            m_Points[j].iType = next.iType;
            m_Points[j].fDuration = next.fDuration;
            m_Points[j].fValue = next.fValue;
            m_Points[j].fCurve = next.fCurve;
            if (next.iType == pt_end)
                break;
        }
        if (m_dTime >= m_Points[iPoint].fStart)
        {
            m_iIndex = std::max(0, m_iIndex - 1);
            SetTime(std::max(0.0, m_dTime - fDuration));
        }
        RecomputeStarts(iPoint);
        return;
    }
    case et_insertTablePoint:
        for (int j = kcPoints - 1; j > iPoint; --j)
            m_Points[j] = m_Points[j - 1];
        given.fStart = m_Points[iPoint].fStart;
        m_Points[iPoint] = given;
        RecomputeStarts(iPoint);
        if (m_iIndex >= iPoint)
            StartSegment(m_iIndex);
        return;
    case et_modifyTablePoint:
    {
        const bool bDurationChanged = given.fDuration != m_Points[iPoint].fDuration;
        given.fStart = m_Points[iPoint].fStart;
        m_Points[iPoint] = given;
        if (bDurationChanged)
            RecomputeStarts(iPoint);
        return;
    }
    default:
        if (event.iValue == 0)
            m_iLoopStart = iPoint;
        else
        {
            m_iLoopEnd = iPoint;
            m_iReleasePoint = iPoint + 1;
        }
        return;
    }
}

void CModule_Table::ActivityChanged(int iReason)
{
    if (iReason != ar_unmarked && iReason != ar_chainDisabled)
        return;
    m_iState = ts_off;
    m_iPreviousState = ts_off;
    m_bFinished = true;
    m_fValue = m_fStartValue;
}

CModule* CreateModule_Table()
{
    return new (std::nothrow) CModule_Table;
}
