#include "kab/module/CModule_Delay.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

static const int kiCubicInterpolator = 2;

// Samples of a line of fMaxTime ms at fRate, truncated; 0 when that is not a
// whole sample, and never more than the line may hold.
static int LengthFor(float fMaxTime, float fRate)
{
    const double dSamples = static_cast<double>(fMaxTime) * fRate / 1000.0;
    if (!(dSamples >= 1.0))
        return 0;
    if (dSamples >= CModule_Delay::kcMaxLength)
        return CModule_Delay::kcMaxLength;
    return static_cast<int>(dSamples);
}

CModule_Delay::CModule_Delay()
    : m_pInterpolator(nullptr),
      m_fTime(0.0f),
      m_fMaxTime(-1.0f),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pOut(nullptr),
      m_fSamplesPerMs(0.0f),
      m_pCubic(nullptr),
      m_bReadAheadDue(false),
      m_iReadAheadBegin(0),
      m_iReadAheadEnd(0),
      m_iReadAheadWrite(0)
{
    m_cInputs = 2;
    m_cOutputs = 1;
    m_bWantsBlockStart = true;
    m_bWantsSampleRate = true;
}

CModule_Delay::~CModule_Delay()
{
    delete m_pInterpolator;
}

bool CModule_Delay::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    SetInterpolator(CreateInterpolator(kiCubicInterpolator));
    return m_pInterpolator != nullptr;
}

void CModule_Delay::SetInterpolator(CInterpolator* pInterpolator)
{
    delete m_pInterpolator;
    m_pInterpolator = pInterpolator;
    m_pCubic = dynamic_cast<CInterpolator_4SampleCubic*>(pInterpolator);
}

void CModule_Delay::Message(void* pData)
{
    if (pData == nullptr)
        return;
    int32_t prgiMessage[2];
    std::memcpy(prgiMessage, pData, sizeof prgiMessage);
    if (prgiMessage[0] != mk_maxTime)
        return;
    // The line follows at the next sample-rate change. The maximum comes while
    // the graph is built, before any rate: its memory is mapped then, and the
    // pages the first writes take are touched then, not by the first block.
    m_fMaxTime = static_cast<float>(prgiMessage[1]);
    if (m_Line.GetSamples() == nullptr && Map(LengthFor(m_fMaxTime, CAudioStream::kfHighestCommonRate)))
        m_Pages.TouchStart();
}

void CModule_Delay::SetSampleRate(float fRate)
{
    if (!(m_fMaxTime > 0.0f))
        return;
    // A rate that keeps the length keeps the line and what it holds.
    if (LengthFor(m_fMaxTime, fRate) != m_Line.GetLength())
        Allocate(fRate);
}

bool CModule_Delay::Allocate(float fRate)
{
    // A new line holds nothing written, so it is silent, and no read takes
    // memory that the line has not written: it may start on the pages of the
    // last one.
    const int cLength = LengthFor(m_fMaxTime, fRate);
    m_Line.Attach(nullptr, 0);
    if (cLength > 0 && Map(cLength))
        m_Line.Attach(m_Pages.Get(), cLength);
    m_Pages.Use(m_Line.GetLength());
    // The interpolator must never keep a freed line.
    m_pInterpolator->SetBuffer(m_Line.GetLength(), m_Line.GetSamples());
    return m_Line.GetSamples() != nullptr;
}

// The pages are mapped for a line at CAudioStream::kfHighestCommonRate at
// least, so that a change to any usual rate keeps them.
bool CModule_Delay::Map(int cLength)
{
    return m_Pages.Map(cLength, std::max(cLength, LengthFor(m_fMaxTime, CAudioStream::kfHighestCommonRate)));
}

// The page after those touched is touched here, before the writes come near
// it if the stream allows, else once they do.
bool CModule_Delay::BlockStart()
{
    m_OutputPorts.SetDynamic(0);
    if (m_Pages.AllTouched())
        return true;
    if (m_pStream->TakeFirstTouch(m_Pages.NextTouchIsLater(m_Line.GetWriteIndex())))
        m_Pages.TouchNext();
    return true;
}

bool CModule_Delay::Prepare()
{
    m_pInterpolator->SetBuffer(m_Line.GetLength(), m_Line.GetSamples());
    m_fSamplesPerMs = m_pStream->GetSampleRate() / 1000.0f;
    m_OutputPorts.SetDynamic(0);
    m_bReadAheadDue = m_bZMode && TimeInputIsComplete();
    m_iReadAheadBegin = 0;
    m_iReadAheadEnd = 0;
    return true;
}

template <class TInterpolator>
void CModule_Delay::ProcessLine(TInterpolator& interpolator, int cCount)
{
    CDelayLine line = m_Line;
    const float* pIn0 = m_pIn0;
    const float* pIn1 = m_pIn1;
    float* pOut = m_pOut;
    const float fTime = m_fTime;
    const float fSamplesPerMs = m_fSamplesPerMs;
    if (m_InputPorts.IsStatic(1))
    {
        const float fDelay = (fTime + *pIn1) * fSamplesPerMs;
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], fDelay);
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
            pOut[i] = line.Step(interpolator, pIn0[i], (fTime + pIn1[i]) * fSamplesPerMs);
    }
    m_Line = line;
    m_Pages.NoteWritten(m_Line.GetWriteIndex(), cCount);
}

bool CModule_Delay::ReadAhead(int cCount, bool bStaticTime)
{
    if (m_pCubic == nullptr || m_Line.GetSamples() == nullptr)
        return false;
    const CDelayLine::Times times = {m_pIn1, m_fTime, m_fSamplesPerMs, bStaticTime};
    return m_Line.ReadAhead(*m_pCubic, times, m_pOut, cCount);
}

void CModule_Delay::WriteBlock(int cCount)
{
    m_Line.WriteBlock(m_pIn0, cCount);
    m_Pages.NoteWritten(m_Line.GetWriteIndex(), cCount);
}

void CModule_Delay::Process(int cCount)
{
    // Without a line there is nowhere to write: silence.
    if (m_Line.GetSamples() == nullptr)
    {
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = 0.0f;
        m_pIn0 += cCount;
        return;
    }
    const bool bStaticTime = m_InputPorts.IsStatic(1);
    if (ReadAhead(cCount, bStaticTime))
        WriteBlock(cCount);
    else if (m_pCubic != nullptr)
        ProcessLine(*m_pCubic, cCount);
    else
        ProcessLine(*m_pInterpolator, cCount);
    m_pIn0 += cCount;
    if (!bStaticTime)
        m_pIn1 += cCount;
    m_pOut += cCount;
}

// In a feedback run the whole sub-block is read ahead at its first sample when
// the time input already holds all of its samples, and every output is
// finished there; the samples that follow only write the input. Their line
// index comes from the output cursor, so no sample waits for the write
// position that the one before it stored. The input is taken before the read
// ahead fills the output buffer: a delay fed by itself reads there its last
// output of the sub-block before.
void CModule_Delay::Tick()
{
    float* pBlockStart = m_OutputPorts.GetBuffer(0);
    const float fInput = *m_pIn0;
    if (m_bReadAheadDue)
    {
        m_bReadAheadDue = false;
        if (m_pOut == pBlockStart)
            ReadRunAhead(m_pStream->GetBlockLength());
    }
    const int32_t iSample = static_cast<int32_t>(m_pOut - pBlockStart);
    if (iSample >= m_iReadAheadBegin && iSample < m_iReadAheadEnd)
    {
        const int32_t cLength = m_Line.GetLength();
        int32_t iWrite = m_iReadAheadWrite + (iSample - m_iReadAheadBegin);
        if (iWrite >= cLength)
            iWrite -= cLength;
        m_Line.WriteAt(iWrite, fInput);
        m_Pages.NoteWritten(m_Line.GetWriteIndex(), 1);
    }
    else if (m_Line.GetSamples() == nullptr)
    {
        *m_pOut = 0.0f;
    }
    else
    {
        CDelayLine line = m_Line;
        const float fDelay = (m_fTime + *m_pIn1) * m_fSamplesPerMs;
        const float fOutput = m_pCubic != nullptr ? line.Step(*m_pCubic, fInput, fDelay)
                                                  : line.Step(*m_pInterpolator, fInput, fDelay);
        m_Line = line;
        m_Pages.NoteWritten(m_Line.GetWriteIndex(), 1);
        *m_pOut = fOutput + kfDenormalGuard;
    }
    ++m_pOut;
    ++m_pIn0;
    ++m_pIn1;
}

bool CModule_Delay::ReadRunAhead(int cCount)
{
    if (!ReadAhead(cCount, false))
        return false;
    float* pOut = m_pOut;
    const float* pRead = m_pOut;
    WriteSamples(pOut, cCount, [=](int i) { return pRead[i] + kfDenormalGuard; });
    m_iReadAheadBegin = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    m_iReadAheadEnd = m_iReadAheadBegin + cCount;
    m_iReadAheadWrite = m_Line.GetWriteIndex();
    return true;
}

bool CModule_Delay::TicksByBlock() const
{
    return true;
}

// Once read ahead, the ticks that remain only write their inputs into the line.
void CModule_Delay::TickBlock(int cCount)
{
    const int32_t iSample = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    if (iSample < m_iReadAheadBegin || iSample + cCount > m_iReadAheadEnd)
    {
        CModule::TickBlock(cCount);
        return;
    }
    WriteBlock(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pOut += cCount;
}

// The output depends on the time alone while no read of the coming samples
// touches what they write; the input only enters the line.
uint32_t CModule_Delay::WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs)
{
    const int32_t iSample = static_cast<int32_t>(m_pOut - m_OutputPorts.GetBuffer(0));
    if (iSample >= m_iReadAheadBegin && iSample + cCount <= m_iReadAheadEnd)
        return 1;
    if ((uCompleteInputs & 2) == 0)
        return 0;
    return ReadRunAhead(cCount) ? 1 : 0;
}

// Whether input 1 holds every sample of the sub-block before a feedback run
// starts: it is not read as feedback, and its source does not tick in a run of
// this chain.
bool CModule_Delay::TimeInputIsComplete() const
{
    const InputPort& port = m_InputPorts.GetPort(1);
    if (port.brRule == br_unconnected)
        return true;
    if (port.brRule == br_feedback || port.pSourceModule == nullptr)
        return false;
    return port.pSourceModule->GetChainId() != m_iChain || !port.pSourceModule->GetZMode();
}

bool CModule_Delay::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setValue:
        m_fTime = event.fValue;
        return true;
    case et_setInterpolator:
    {
        // A type that names no interpolator keeps the current one.
        CInterpolator* pInterpolator = CreateInterpolator(event.iValue);
        if (pInterpolator != nullptr)
        {
            SetInterpolator(pInterpolator);
            m_pInterpolator->SetBuffer(m_Line.GetLength(), m_Line.GetSamples());
        }
        return true;
    }
    case et_reset:
        m_Line.Clear();
        m_Line.Rewind();
        return true;
    default:
        return false;
    }
}

void CModule_Delay::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        m_Line.Clear();
}

CModule* CreateModule_Delay()
{
    return new (std::nothrow) CModule_Delay;
}
