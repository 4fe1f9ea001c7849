/*
 * Generates an envelope on one output through the stages off, attack, decay, sustain, release and
 * move. Events set the times and sustain, and the gate switches stages. Prepare turns the times
 * into sample counts and reports voice release or end when the stage changed since the last
 * Prepare. It sets the output flags and aims the ramp at the stage's target. Process calls the
 * stage runners until the sub-block is filled; each runner stops at its stage's end and may switch
 * to the next stage. The attack steps a root and outputs its square, while the other ramps step
 * the level itself.
 */
#include "kab/module/CModule_ADSR.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/EnvelopeTimes.h"
#include "kab/module/SampleLoops.h"

// A new sustain is reached over this time.
static const float kfMoveMs = 25.0f;

CModule_ADSR::CModule_ADSR()
    : m_fAttack(0.0f),
      m_fDecay(0.0f),
      m_fSustain(0.0f),
      m_fRelease(0.0f),
      m_iStage(st_off),
      m_iPreviousStage(st_off),
      m_pOut(nullptr),
      m_fLevel(0.0f),
      m_iElapsed(0),
      m_iAttackSamples(0),
      m_iDecaySamples(0),
      m_iReleaseSamples(0),
      m_iMoveSamples(0)
{
    m_cInputs = 0;
    m_cOutputs = 1;
}

CModule_ADSR::~CModule_ADSR() = default;

bool CModule_ADSR::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// Stage lengths are taken again every sub-block, so a changed time acts on the
// running stage at once.
bool CModule_ADSR::Prepare()
{
    // All lengths follow the stream's current sample rate.
    const float fRate = m_pStream->GetSampleRate();
    m_iAttackSamples = MillisecondsToSamples(fRate, m_fAttack);
    m_iDecaySamples = MillisecondsToSamples(fRate, m_fDecay);
    m_iReleaseSamples = MillisecondsToSamples(fRate, m_fRelease);
    m_iMoveSamples = MillisecondsToSamples(fRate, kfMoveMs);

    if (m_bVoiceControl)
    {
        const bool bWasSounding = m_iPreviousStage == st_attack || m_iPreviousStage == st_decay ||
                                  m_iPreviousStage == st_sustain || m_iPreviousStage == st_move;
        if (bWasSounding && m_iStage == st_release)
            m_pStream->VoiceReleased(m_iChain);
        // A voice finishes on reaching off, from a sounding stage or from release.
        if ((bWasSounding || m_iPreviousStage == st_release) && m_iStage == st_off)
        {
            m_bFinished = true;
            m_pStream->VoiceFinished(m_iChain);
        }
    }
    // Sustain is marked static and off is marked silent; the other stages leave the flags as they
    // are.
    if (m_iStage == st_sustain)
        m_OutputPorts.SetStatic(0);
    else if (m_iStage == st_off)
        m_OutputPorts.SetZero(0);
    m_iPreviousStage = m_iStage;
    m_Ramp.SetSampleRate(fRate);
    // The ramp's target is set again each sub-block, so changed times take effect during a running
    // stage.
    SetUpStage();
    return true;
}

void CModule_ADSR::SetUpStage()
{
    switch (m_iStage)
    {
    case st_attack:
        m_Ramp.SetTarget(1.0f, m_fAttack);
        break;
    case st_decay:
        m_Ramp.SetTarget(m_fSustain, m_fDecay);
        break;
    case st_release:
        m_Ramp.SetTarget(0.0f, m_fRelease);
        break;
    case st_move:
        m_Ramp.SetTarget(m_fSustain, kfMoveMs);
        break;
    case st_sustain:
        m_fLevel = m_fSustain;
        break;
    default:
        m_fLevel = 0.0f;
        break;
    }
}

void CModule_ADSR::Process(int cCount)
{
    // Each pass writes what is left of the current stage and subtracts it. A stage that ends early
    // switches m_iStage, and the next pass carries on in the new stage.
    while (cCount > 0)
        cCount -= RunStage(cCount);
}

int CModule_ADSR::RunStage(int cCount)
{
    switch (m_iStage)
    {
    case st_attack:
        return RunAttack(cCount);
    case st_decay:
        return RunRamp(cCount, m_iDecaySamples);
    case st_release:
        return RunRamp(cCount, m_iReleaseSamples);
    case st_move:
        return RunRamp(cCount, m_iMoveSamples);
    case st_sustain:
        FillConstant(m_OutputPorts, 0, m_pOut, cCount, m_fSustain);
        return cCount;
    // Off: when Prepare marked the output silent, nothing is written. An off reached during this
    // sub-block still writes zeros.
    default:
        if (m_OutputPorts.IsZero(0))
            m_OutputPorts.Skip(0, cCount);
        else
            FillConstant(m_OutputPorts, 0, m_pOut, cCount, 0.0f);
        return cCount;
    }
}

int CModule_ADSR::RunAttack(int cCount)
{
    // Remaining stage samples, clamped to 0 through cCount. For example, an attack of 100 with 90
    // elapsed and cCount 32 runs 10.
    const int cRun = std::min(std::max(0, m_iAttackSamples - m_iElapsed), cCount);
    float fRoot = m_Ramp.m_fRoot;
    for (int i = 0; i < cRun; ++i)
    {
        // The root ramps and the output is its square, which bends the attack's curve.
        fRoot = m_Ramp.Step(fRoot);
        *m_pOut++ = fRoot * fRoot;
    }
    m_iElapsed += cRun;
    m_Ramp.m_fRoot = fRoot;
    m_Ramp.m_fValue = fRoot * fRoot;
    m_fLevel = m_Ramp.m_fValue;
    // The attack ends exactly at 1 and aims straight at the decay target, since no Prepare comes
    // between.
    if (m_iElapsed >= m_iAttackSamples)
    {
        m_fLevel = 1.0f;
        m_Ramp.SetValue(1.0f);
        m_Ramp.SetTarget(m_fSustain, m_fDecay);
        m_iStage = st_decay;
        m_iElapsed = 0;
    }
    return cRun;
}

// Decay, release and move: the level itself approaches the target.
int CModule_ADSR::RunRamp(int cCount, int cStageSamples)
{
    // The same clamp as the attack, with the given stage length.
    const int cRun = std::min(std::max(0, cStageSamples - m_iElapsed), cCount);
    float fValue = m_Ramp.m_fValue;
    for (int i = 0; i < cRun; ++i)
    {
        fValue = m_Ramp.Step(fValue);
        *m_pOut++ = fValue;
    }
    m_iElapsed += cRun;
    m_Ramp.m_fValue = fValue;
    // A level below 0 (a negative sustain) has no root; the next attack then
    // starts from silence.
    m_Ramp.m_fRoot = fValue > 0.0f ? std::sqrt(fValue) : 0.0f;
    m_fLevel = fValue;
    if (m_iElapsed >= cStageSamples)
        EndRamp();
    return cRun;
}

// The stage's end lands exactly on its target; the next stage is the sustain
// while there is one to hold, else silence.
void CModule_ADSR::EndRamp()
{
    m_iElapsed = 0;
    m_Ramp.m_fValue = m_Ramp.m_fTarget;
    m_fLevel = m_Ramp.m_fTarget;
    // Decay or move ends in sustain only while the sustain is above 0; release, or a sustain of 0
    // or less, ends in off.
    if (m_iStage != st_release && m_fSustain > 0.0f)
        m_iStage = st_sustain;
    else
        m_iStage = st_off;
}

bool CModule_ADSR::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setVoiceControl:
        m_bVoiceControl = event.iValue != 0;
        return true;
    case et_setGate:
        // The stage before the gate is kept for the next Prepare's voice reports, and the timing
        // of the new stage restarts from 0.
        m_iPreviousStage = m_iStage;
        m_iElapsed = 0;
        if (event.iValue != 0)
        {
            m_bFinished = false;
            m_iStage = st_attack;
        }
        else
        {
            // A gate off at level 0 skips release and goes straight to off.
            m_iStage = m_fLevel > 0.0f ? st_release : st_off;
        }
        return true;
    case et_setAttack:
        m_fAttack = event.fValue;
        return true;
    case et_setDecay:
        m_fDecay = event.fValue;
        return true;
    case et_setSustain:
        m_fSustain = event.fValue;
        if (m_iStage == st_sustain)
            m_iStage = !(m_fSustain <= 0.0f) ? st_move : st_off;
        return true;
    case et_setRelease:
        m_fRelease = event.fValue;
        return true;
    default:
        return false;
    }
}

// A voice cut off starts its next attack from silence: the root goes with the
// level.
void CModule_ADSR::ActivityChanged(int iReason)
{
    // Only unmarking and a disabled chain reset the envelope; marking and enabling leave it as it
    // is.
    if (iReason != ar_unmarked && iReason != ar_chainDisabled)
        return;
    m_iStage = st_off;
    m_iPreviousStage = st_off;
    m_bFinished = true;
    m_Ramp.SetValue(0.0f);
    m_Ramp.m_fRoot = 0.0f;
    m_fLevel = 0.0f;
}

CModule* CreateModule_ADSR()
{
    return new (std::nothrow) CModule_ADSR;
}
