/*
 * Drives a sample playback position in milliseconds. Events set the markers, modes and gate.
 * UpdateIncrement turns the pitch above the root pitch into milliseconds per output sample through
 * the stream's tuner. Process writes the position and then advances it with a step kernel for each
 * sample. Prepare picks that kernel, Step for plain play or LoopStep in loop mode, so a loop mode
 * event takes effect at the next Prepare. Both kernels finish through EndMarkerRule or
 * StartMarkerRule, which clamp the position at a marker and stop playback; a stopped ramp outputs
 * 0.
 */
#include "kab/module/CModule_PhasorRamp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/PhasorUtil.h"
#include "kab/voice/CTuner.h"

namespace
{
const float kfNoPitchYet = -9999.0f;
const float kfDefaultRootPitch = 0.078125f;

// The remainder of x over a loop of length fLength with the sign of the length.
double FlooredModulo(double x, double dLength)
{
    // For a positive length the result lies in [0, length): x = 2.5 with length 1 gives 0.5, and x
    // = -0.5 gives 0.5.
    return x - dLength * std::floor(x / dLength);
}
}  // namespace

CModule_PhasorRamp::CModule_PhasorRamp()
    : m_dPosition(0.0),
      m_pTuner(nullptr),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pIn2(nullptr),
      m_pOut(nullptr),
      m_fLastPitchDifference(kfNoPitchYet),
      m_fSamplePeriod(0.0f),
      m_fIncrement(0.0f),
      m_fRootPitch(kfDefaultRootPitch),
      m_fSize(0.0f),
      m_fStartMarker(0.0f),
      m_fEndMarker(0.0f),
      m_fLoopStart(0.0f),
      m_fLoopEnd(0.0f),
      m_iPlayState(ps_stopped),
      m_bReverse(false),
      m_bComplete(false),
      m_bLoop(false),
      m_bBidirectional(false),
      m_pfnStep(&CModule_PhasorRamp::Step)
{
    m_cInputs = 3;
    m_cOutputs = 1;
    // Asks for BlockStart calls, where the tuner is taken from the stream.
    m_bWantsBlockStart = true;
}

CModule_PhasorRamp::~CModule_PhasorRamp() = default;

bool CModule_PhasorRamp::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhasorRamp::BlockStart()
{
    m_pTuner = m_pStream->GetTuner();
    return true;
}

// Any change of rate, however small, takes the increment again.
bool CModule_PhasorRamp::Prepare()
{
    m_pTuner = m_pStream->GetTuner();
    const float fPeriod = SamplePeriod(m_pStream->GetSampleRate());
    if (fPeriod != m_fSamplePeriod)
        m_fLastPitchDifference = kfNoControlValue;
    m_fSamplePeriod = fPeriod;
    m_OutputPorts.SetDynamic(0);
    m_pfnStep = m_bLoop ? &CModule_PhasorRamp::LoopStep : &CModule_PhasorRamp::Step;
    return true;
}

// Milliseconds of the sample per output sample: the tuner's ratio for the
// pitch above the root. A pitch that gives no ratio stands still.
void CModule_PhasorRamp::UpdateIncrement(float fPitch)
{
    // The cache is keyed on the difference, so a new root pitch also forces a new increment on the
    // next call.
    const float fDifference = fPitch - m_fRootPitch;
    if (!ControlChanged(m_fLastPitchDifference, fDifference))
        return;
    m_fLastPitchDifference = fDifference;
    // Without a tuner the ratio is 1, which plays the sample at its own speed.
    float fRatio = m_pTuner != nullptr ? m_pTuner->PitchToRatio(fDifference) : 1.0f;
    if (!std::isfinite(fRatio))
        fRatio = 0.0f;
    // At ratio 1 and a period of 1/48000 s this is about 0.0208 ms per sample, so the position
    // follows real time.
    m_fIncrement = fRatio * m_fSamplePeriod * 1000.0f;
}

void CModule_PhasorRamp::Process(int cCount)
{
    const bool bStaticPitch = m_InputPorts.IsStatic(0);
    // With a static pitch only this first sample is read; otherwise each sample is read again
    // inside the loop.
    UpdateIncrement(m_pIn0[0]);
    // The position is written before stepping, so the first output after a gate-on is the marker
    // itself.
    for (int i = 0; i < cCount; ++i)
    {
        if (!bStaticPitch)
            UpdateIncrement(m_pIn0[i]);
        *m_pOut++ = m_iPlayState == ps_stopped ? 0.0f : static_cast<float>(m_dPosition);
        (this->*m_pfnStep)(m_pIn1[i], m_pIn2[i]);
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pIn2 += cCount;
}

void CModule_PhasorRamp::EndMarkerRule()
{
    if (m_dPosition >= m_fEndMarker)
    {
        // A position past the end is held at the end marker, and the output then reads 0 because
        // the state is stopped.
        m_dPosition = m_fEndMarker;
        m_iPlayState = ps_stopped;
    }
}

void CModule_PhasorRamp::StartMarkerRule()
{
    if (m_dPosition < m_fStartMarker)
    {
        m_dPosition = m_fStartMarker;
        m_iPlayState = ps_stopped;
    }
}

// Without a loop, playing on to the end is playing forward, and playing back
// to the start is playing in reverse.
void CModule_PhasorRamp::Step(float, float)
{
    switch (m_iPlayState)
    {
    case ps_forward:
    case ps_forwardToEnd:
        m_dPosition += m_fIncrement;
        EndMarkerRule();
        break;
    case ps_reverse:
    case ps_reverseToStart:
        m_dPosition -= m_fIncrement;
        StartMarkerRule();
        break;
    default:
        break;
    }
}

// The loop runs from A = loop start + input 1 to B = loop end + input 2, held
// between A and the end marker. A loop of no length plays as no loop.
void CModule_PhasorRamp::LoopStep(float fLoopStartOffset, float fLoopEndOffset)
{
    const double dA = static_cast<double>(m_fLoopStart + fLoopStartOffset);
    // B is kept at or above A and at or below the end marker. If A itself lies past the end
    // marker, B falls below A and the length turns negative.
    const double dB =
        std::min(std::max(static_cast<double>(m_fLoopEnd + fLoopEndOffset), dA),
                 static_cast<double>(m_fEndMarker));
    const double dLength = dB - dA;
    // The test is negated so that a NaN length also falls back to Step.
    if (!(dLength > 0.0))
    {
        Step(fLoopStartOffset, fLoopEndOffset);
        return;
    }
    switch (m_iPlayState)
    {
    case ps_forward:
        m_dPosition += m_fIncrement;
        if (m_dPosition >= dB)
        {
            // Example: A is 100, B is 200, and a position of 199.5 stepping by 1 reaches 200.5,
            // overshooting by 0.5. A round loop goes on at 100.5; a back-and-forth loop turns at
            // 199.5 and runs in reverse.
            const double dOver = FlooredModulo(m_dPosition - dB, dLength);
            if (m_bBidirectional)
            {
                m_iPlayState = ps_reverse;
                m_dPosition = dB - dOver;
            }
            else
                m_dPosition = dA + dOver;
        }
        // A may lie below 0 when input 1 is negative, so the wrapped position is kept at 0 or
        // above.
        m_dPosition = std::max(m_dPosition, 0.0);
        EndMarkerRule();
        break;
    case ps_reverse:
        m_dPosition -= m_fIncrement;
        if (m_dPosition < dA)
        {
            // This mirrors the forward case: an undershoot below A is folded into the loop length
            // before turning at A or wrapping to B.
            const double dUnder = FlooredModulo(dA - m_dPosition, dLength);
            if (m_bBidirectional)
            {
                m_iPlayState = ps_forward;
                m_dPosition = dA + dUnder;
            }
            else
                m_dPosition = dB - dUnder;
        }
        m_dPosition = std::min(m_dPosition, static_cast<double>(m_fEndMarker));
        StartMarkerRule();
        break;
    case ps_forwardToEnd:
        m_dPosition += m_fIncrement;
        // After the gate closes, the loop bounces only where that leads toward the mode's own end.
        // In reverse mode a forward run turns at B toward the start; otherwise it plays on past B
        // to the end marker and stops.
        if (m_bReverse && m_bBidirectional && m_dPosition >= dB)
        {
            m_iPlayState = ps_reverseToStart;
            m_dPosition = std::max(dB - FlooredModulo(m_dPosition - dB, dLength), 0.0);
        }
        EndMarkerRule();
        break;
    case ps_reverseToStart:
        m_dPosition -= m_fIncrement;
        // Likewise, a backward run outside reverse mode turns at A and heads for the end marker.
        // In reverse mode it carries on to the start marker.
        if (!m_bReverse && m_bBidirectional && m_dPosition < dA)
        {
            m_iPlayState = ps_forwardToEnd;
            m_dPosition = std::min(dA + FlooredModulo(dA - m_dPosition, dLength),
                                   static_cast<double>(m_fEndMarker));
        }
        StartMarkerRule();
        break;
    default:
        break;
    }
}

bool CModule_PhasorRamp::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setGate:
        // A nonzero gate restarts from the start marker going forward, or in reverse mode from the
        // end marker going backward. A closed gate in complete mode lets playback run on: reverse
        // becomes reverseToStart and every other state becomes forwardToEnd. Without complete mode
        // a closed gate stops at once.
        if (event.iValue != 0)
        {
            if (m_bReverse)
            {
                m_dPosition = m_fEndMarker;
                m_iPlayState = ps_reverse;
            }
            else
            {
                m_dPosition = m_fStartMarker;
                m_iPlayState = ps_forward;
            }
        }
        else if (m_bComplete)
            m_iPlayState = m_iPlayState == ps_reverse ? ps_reverseToStart : ps_forwardToEnd;
        else
            m_iPlayState = ps_stopped;
        return true;
    case et_setValue:
        // The value is clamped to the markers: with start 10 and end 500, a value of 5 gives 10
        // and 600 gives 500.
        m_dPosition = event.fValue >= m_fEndMarker ? m_fEndMarker
                                                   : std::max(event.fValue, m_fStartMarker);
        return true;
    case et_setSize:
        // A new size resets the position and all four markers to span the whole sample, from 0 to
        // the size. The play state is left as it is.
        m_fSize = static_cast<float>(event.iValue);
        m_dPosition = 0.0;
        m_fStartMarker = 0.0f;
        m_fLoopStart = 0.0f;
        m_fEndMarker = m_fSize;
        m_fLoopEnd = m_fSize;
        return true;
    case et_setRootPitch:
        m_fRootPitch = event.fValue;
        return true;
    case et_setReverseMode:
        m_bReverse = event.iValue != 0;
        return true;
    case et_setCompleteMode:
        m_bComplete = event.iValue != 0;
        return true;
    case et_setLoopMode:
        m_bLoop = event.iValue != 0;
        return true;
    case et_setLoopBidirectionalMode:
        m_bBidirectional = event.iValue != 0;
        return true;
    case et_setMarker:
        switch (event.iValue)
        {
        case 0:
            m_fStartMarker = event.fValue;
            break;
        case 1:
            // The end marker is cut to a whole number. Markers are stored as given, without being
            // checked against each other.
            m_fEndMarker = std::trunc(event.fValue);
            break;
        case 2:
            m_fLoopStart = event.fValue;
            break;
        case 3:
            m_fLoopEnd = event.fValue;
            break;
        default:
            break;
        }
        return true;
    default:
        return false;
    }
}

CModule* CreateModule_PhasorRamp()
{
    return new (std::nothrow) CModule_PhasorRamp;
}
