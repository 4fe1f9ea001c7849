// Block processing: the host's tempo, transport and position to the engine
// (with a position that runs on while the transport stands still), MIDI to
// the process, the controller map and MIDI learn, program changes, and the
// engine's pass over the host's channels.
#include "qel/plugin/CQELCore.h"

#include "kab/flow/CAudioStream.h"
#include "qel/core/CoreIds.h"
#include "qel/core/ISetTempo.h"
#include "qel/guievent/qel_editorevents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const double kdDefaultTempo = 120.0;
const float kfSustainThreshold = 0.5f;
const int kiSustainController = 64;
const int kiPitchWheelId = 1000;
const int kiChannelPressureId = 1001;
const int kiPolyPressureId = 1002;
const float kfPitchWheelCentre = 8192.0f;
const float kfControllerScale = 127.0f;
}

double CQELCore::FreeRunningPosition(double dLastHostPPQ, double dSamplesSince, double dSampleRate,
                                     double dBeatsPerMinute, int cWrapQuarterNotes)
{
    double dPosition = dLastHostPPQ;
    if (dSampleRate > 0.0)
        dPosition += dSamplesSince / dSampleRate * (dBeatsPerMinute / 60.0);
    if (cWrapQuarterNotes <= 0 || !std::isfinite(dPosition))
        return 0.0;
    // Floored, so pre-roll positions and negative tempos also land in [0, w).
    const double dWrap = cWrapQuarterNotes;
    const double dWrapped = dPosition - dWrap * std::floor(dPosition / dWrap);
    return dWrapped < dWrap ? dWrapped : 0.0;
}

void CQELCore::prepareToPlay(double dSampleRate, int)
{
    // The engine ignores a rate it is not built for and keeps its own; the
    // free-running position keeps counting at that rate too.
    const float fSampleRate = static_cast<float>(dSampleRate);
    if (CAudioStream::kSampleRates.Holds(fSampleRate))
        m_fSampleRate = fSampleRate;
    m_AudioStream.SetSampleRate(fSampleRate);
    m_cHostInputs = getTotalNumInputChannels();
    m_cHostOutputs = getTotalNumOutputChannels();
    m_Process.SetChannelConfiguration(m_cHostInputs, m_cHostOutputs);
    m_bPrepared = true;
}

void CQELCore::releaseResources()
{
    m_bPrepared = false;
}

void CQELCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (!m_bPrepared)
        return;
    m_AudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // What the host's automation on this thread handed over during another
    // thread's change reaches this block, and so does a MIDI program change
    // that found the store busy.
    m_ParameterManager.StoreHandedOverValues();
    if (m_iPendingMidiProgram >= 0)
        ChangeProgramFromMidi(m_iPendingMidiProgram);
    AssertChannelCounts();
    const int cSamples = buffer.getNumSamples();
    const int cBufferChannels = buffer.getNumChannels();
    // A host may hand a buffer with fewer channels than it announced.
    const int cHostInputs = juce::jmin(m_cHostInputs.load(), cBufferChannels);
    const int cHostOutputs = juce::jmin(m_cHostOutputs.load(), cBufferChannels);

    if (auto* pPlayHead = getPlayHead())
    {
        if (const auto position = pPlayHead->getPosition())
        {
            const double dBeatsPerMinute = position->getBpm().orFallback(kdDefaultTempo);
            const bool bTempoUsable = std::isfinite(dBeatsPerMinute) && dBeatsPerMinute > 0.0;
            m_AudioStream.SetTempo(static_cast<float>(bTempoUsable ? dBeatsPerMinute : kdDefaultTempo));
            m_AudioStream.SetTransportState(position->getIsPlaying(), position->getIsRecording());
            const auto signature = position->getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature());
            m_AudioStream.SetTimeSignature(signature.numerator, signature.denominator);
            const double dHostPPQ = position->getPpqPosition().orFallback(0.0);
            if (position->getIsPlaying() && std::isfinite(dHostPPQ))
            {
                m_dLastHostPPQ = dHostPPQ;
                m_AudioStream.SetPosition(dHostPPQ);
                m_dSamplesSinceHostPPQ = cSamples;
            }
            else
            {
                m_AudioStream.SetPosition(FreeRunningPosition(
                    m_dLastHostPPQ, m_dSamplesSinceHostPPQ, m_fSampleRate.load(),
                    std::isfinite(dBeatsPerMinute) ? dBeatsPerMinute : 0.0, m_Process.GetMaxInternalPPQCounter()));
                m_dSamplesSinceHostPPQ += cSamples;
            }
        }
#if QEL_STANDALONE
        if (auto* pTempoTarget = dynamic_cast<ISetTempo*>(pPlayHead))
        {
            const juce::ScopedLock lock(m_TempoLock);
            pTempoTarget->SetTempo(m_fTempo);
        }
#endif
    }

    for (int i = 0; i < juce::jmin(m_cKABInputs, cHostInputs); ++i)
        m_ppInputs[i] = buffer.getWritePointer(i);
    for (int i = 0; i < juce::jmin(m_cKABOutputs, cHostOutputs); ++i)
        m_ppOutputs[i] = buffer.getWritePointer(i);
    // Each channel switched takes the engine's lock: only when the buffer's
    // channels differ from the last block's.
    if (cHostInputs != m_cEngineInputs)
    {
        for (int i = 0; i < m_cKABInputs; ++i)
            m_AudioStream.EnableInput(i, i < cHostInputs);
        m_cEngineInputs = cHostInputs;
    }
    if (cHostOutputs != m_cEngineOutputs)
    {
        for (int i = 0; i < m_cKABOutputs; ++i)
            m_AudioStream.EnableOutput(i, i < cHostOutputs);
        m_cEngineOutputs = cHostOutputs;
    }
    const bool bAccumulate = m_Process.IsAccumulatingOutput();

    m_Process.PreProcessBlock(buffer, midi);
    const bool bHadMidi = !midi.isEmpty();
    const int iGranularity = juce::jmax(1, m_Process.GetTimingGranularity());
    for (const auto metadata : midi)
        DispatchMidi(metadata.getMessage(), (metadata.samplePosition / iGranularity) * iGranularity);
    if (bHadMidi)
    {
        const int32_t rgFlash[3] = {CoreIds::kiImageMidiOn, CoreIds::kiImageMidiOff, CoreIds::kcMidiFlashSteps};
        UseEditor([&](juce::AudioProcessorEditor* pEditor) {
            PostEditorEvent(pEditor, get_flashimage, CoreIds::kiWidgetMidiIndicator, rgFlash, sizeof(rgFlash));
        });
    }
    midi.clear();

    if (m_cKABInputs > 0 || m_cKABOutputs > 0)
        m_AudioStream.Process(m_ppInputs.get(), m_ppOutputs.get(), cSamples, bAccumulate);
    // Host channels the engine does not write, and with a graph that was never
    // built, every channel.
    for (int i = juce::jmin(m_cKABOutputs, cHostOutputs); i < cHostOutputs; ++i)
        buffer.clear(i, 0, cSamples);
    if (m_cKABOutputs == 0)
        for (int i = cHostOutputs; i < cBufferChannels; ++i)
            buffer.clear(i, 0, cSamples);
}

// The first kind that matches decides.
void CQELCore::DispatchMidi(const juce::MidiMessage& message, int iSampleOffset)
{
    if (message.isNoteOn())
        m_Process.NoteOn(iSampleOffset, message.getNoteNumber(), message.getVelocity());
    else if (message.isNoteOff())
    {
        // A note is held once however often it ends under the pedal, so the
        // storage reserved for every note number never grows.
        if (m_bSustain)
        {
            const int iNote = message.getNoteNumber();
            if (std::find(m_vHeldNotes.begin(), m_vHeldNotes.end(), iNote) == m_vHeldNotes.end())
                m_vHeldNotes.push_back(iNote);
        }
        else
            m_Process.NoteOff(iSampleOffset, message.getNoteNumber());
    }
    else if (message.isPitchWheel())
        m_Process.ControllerChanged(iSampleOffset, kiPitchWheelId,
                                    (static_cast<float>(message.getPitchWheelValue()) - kfPitchWheelCentre)
                                        / kfPitchWheelCentre);
    else if (message.isAftertouch())
        m_Process.NoteControllerChanged(iSampleOffset, kiPolyPressureId, message.getNoteNumber(),
                                        static_cast<float>(message.getAfterTouchValue()) / kfControllerScale);
    else if (message.isProgramChange())
        ChangeProgramFromMidi(message.getProgramChangeNumber());
    else if (message.isController())
    {
        const int iController = message.getControllerNumber();
        const float fValue = static_cast<float>(message.getControllerValue()) / kfControllerScale;
        if (iController == kiSustainController)
        {
            m_bSustain = fValue >= kfSustainThreshold;
            if (!m_bSustain)
            {
                for (int iNote : m_vHeldNotes)
                    m_Process.NoteOff(iSampleOffset, iNote);
                m_vHeldNotes.clear();
            }
        }
        const int iTarget = m_iMidiLearnParameter;
        if (m_bMidiLearnActive && iTarget != -1)
        {
            m_MidiControlManager.Lock();
            const bool bAssigned = m_MidiControlManager.Assign(iController, iTarget);
            m_MidiControlManager.Unlock();
            if (bAssigned)
            {
                BeginEditorUse();
                PostRedraw(CoreIds::kiWidgetRoot);
                EndEditorUse();
            }
        }
        m_MidiControlManager.Dispatch(iSampleOffset, iController, fValue);
        m_Process.ControllerChanged(iSampleOffset, iController, fValue);
    }
    else if (message.isChannelPressure())
        m_Process.ControllerChanged(iSampleOffset, kiChannelPressureId,
                                    static_cast<float>(message.getChannelPressureValue()) / kfControllerScale);
}

void CQELCore::ChangeProgramFromMidi(int iProgram)
{
    const int cPrograms = m_ProgramManager.GetProgramCount();
    // A core whose construction failed has no slots to change to.
    if (cPrograms <= 0)
        return;
    // The block does not wait for another thread's work on the store (a
    // program change, a load): the change is kept, the latest one, for the
    // next block.
    if (!m_ProgramManager.TryLock())
    {
        m_iPendingMidiProgram = iProgram;
        return;
    }
    m_iPendingMidiProgram = -1;
    bool bTellHost = false;
    {
        // The store stays locked until the change is committed, so that the
        // engine takes programs in the order the store selected them.
        const CProgramChange change(*this, bTellHost);
        m_ProgramManager.SelectProgram(iProgram % cPrograms);
        m_ProgramManager.ApplyCurrentProgram(true);
        NotifyProgramChanged();
    }
    if (bTellHost)
        TellHostOfParameterValues();
    m_ProgramManager.Unlock();
    m_AudioStream.RequestJump();
}
