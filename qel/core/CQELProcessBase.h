// The base of a product's process: it defines the product's parameters and
// channels, builds the DSP graph in the audio engine and turns parameter
// changes, notes, controllers and program changes into engine events. It
// renders no audio itself; every hook has a harmless default.
#pragma once

#include "qel/core/ICommandHandler.h"
#include "qel/core/IProgramUpgrader.h"

#include <juce_audio_basics/juce_audio_basics.h>

class CAudioStreamHandle;
class CChannelManager;
class CParameterManager;
class CStreamSink;
struct ChangedParameter;

namespace juce
{
class AudioProcessorEditor;
}

class CQELProcessBase : public ICommandHandler, public IProgramUpgrader
{
public:
    CQELProcessBase();
    ~CQELProcessBase() override;

    // Hooks, called by the host-facing processor.
    bool HandleCommand(int iCommandId, int iArgument) override;
    virtual bool BuildGraph(float fSampleRate);
    virtual bool DefineParameters();
    virtual bool DefineChannels();
    virtual void ProgramChanged(juce::AudioProcessorEditor* pEditor);
    virtual void PreProcessBlock(juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi);
    virtual void Reset();
    // By default WireChannels, then Reset.
    virtual void SetChannelConfiguration(int cActiveInputs, int cActiveOutputs);
    // Connects the graph to this many active host channels.
    virtual void WireChannels(int cActiveInputs, int cActiveOutputs);
    virtual void NoteOn(int iSampleOffset, int iNote, int iVelocity);
    virtual void NoteOff(int iSampleOffset, int iNote);
    virtual void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue);
    // The changes of one batch of values in index order; by default each as
    // ParameterChanged.
    virtual void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges);
    virtual void InternalParameterChanged(int iSampleOffset, int iIndex, int cbData, const void* pData);
    // Controller ids: 0 to 127 controllers, 1000 pitch wheel, 1001 channel pressure.
    virtual void ControllerChanged(int iSampleOffset, int iControllerId, float fValue);
    // Controller id 1002: polyphonic key pressure.
    virtual void NoteControllerChanged(int iSampleOffset, int iControllerId, int iNote, float fValue);
    virtual void DescribeValue(int iIndex, int iValue, char szText[16]);
    // The last word on a value's text wherever it is shown: to hosts and in
    // the editor.
    virtual void AdjustValueText(int iIndex, char szText[16]);
    // The editor's own forms of a value's text, after AdjustValueText.
    virtual void AdjustDisplayText(int iIndex, char szText[16]);
    // The base refuses every older program.
    bool UpgradeProgram(juce::XmlElement* pProgram, int iFromVersion, int iToVersion) override;

    // Stores the collaborators; called once, before DefineParameters.
    bool Initialise(CAudioStreamHandle* pAudioStream, CParameterManager* pParameterManager,
                    CChannelManager* pInputManager, CChannelManager* pOutputManager, CStreamSink* pStreamSink);

    int GetTimingGranularity() const;
    int GetInputCount() const;
    int GetOutputCount() const;
    int GetMaxInternalPPQCounter() const;
    int GetProgramCount() const;
    bool IsAccumulatingOutput() const;

protected:
    CAudioStreamHandle* m_pAudioStream = nullptr;
    CParameterManager* m_pParameterManager = nullptr;
    CChannelManager* m_pInputManager = nullptr;
    CChannelManager* m_pOutputManager = nullptr;
    CStreamSink* m_pStreamSink = nullptr;
    int m_cInputChannels = 0;
    int m_cOutputChannels = 0;
    int m_cProgramSlots = 0;
    // MIDI event offsets are rounded down to multiples of this.
    int m_nTimingGranularity = 1;
    // Quarter notes after which the free-running position wraps.
    int m_cMaxInternalPPQCounter = 16;
    // The engine adds its output into the host buffers instead of replacing them.
    bool m_bAccumulateOutput = false;
};
