/*
 * Default bodies for every process hook, so a derived process overrides only what it needs. Most
 * hooks do nothing. The three definition steps report success, while HandleCommand and
 * UpgradeProgram report refusal. SetChannelConfiguration and ParametersChanged are built from
 * other virtual hooks, so overriding WireChannels, Reset or ParameterChanged also changes what
 * they do. Initialise stores the collaborators in protected pointers for derived code. The getters
 * return protected fields that derived classes may change from their defaults (granularity 1, PPQ
 * wrap 16, no channels or programs, no accumulation).
 */
#include "qel/core/CQELProcessBase.h"

#include "qel/core/IParameterChangeListener.h"

CQELProcessBase::CQELProcessBase() = default;

CQELProcessBase::~CQELProcessBase() = default;

// False reports the command as not performed here.
bool CQELProcessBase::HandleCommand(int, int)
{
    return false;
}

// Success with no graph, parameters or channels, so a process that overrides none of these still
// passes each step.
bool CQELProcessBase::BuildGraph(float)
{
    return true;
}

bool CQELProcessBase::DefineParameters()
{
    return true;
}

bool CQELProcessBase::DefineChannels()
{
    return true;
}

void CQELProcessBase::ProgramChanged(juce::AudioProcessorEditor*)
{
}

void CQELProcessBase::PreProcessBlock(juce::AudioSampleBuffer&, juce::MidiBuffer&)
{
}

void CQELProcessBase::Reset()
{
}

void CQELProcessBase::SetChannelConfiguration(int cActiveInputs, int cActiveOutputs)
{
    // The calls are virtual and run in this order, so Reset sees the new wiring:
    // SetChannelConfiguration(2, 1) runs WireChannels(2, 1) and then Reset().
    WireChannels(cActiveInputs, cActiveOutputs);
    Reset();
}

void CQELProcessBase::WireChannels(int, int)
{
}

void CQELProcessBase::NoteOn(int, int, int)
{
}

void CQELProcessBase::NoteOff(int, int)
{
}

void CQELProcessBase::ParameterChanged(int, int, float)
{
}

void CQELProcessBase::ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges)
{
    // A count of zero or less calls nothing. Only the plain value is passed on, so the normalised
    // one is dropped: changes {3, 0.5} and {7, 2.0} become ParameterChanged(offset, 3, 0.5) and
    // then ParameterChanged(offset, 7, 2.0).
    for (int i = 0; i < cChanges; ++i)
        ParameterChanged(iSampleOffset, prgChanges[i].iIndex, prgChanges[i].fPlainValue);
}

void CQELProcessBase::InternalParameterChanged(int, int, int, const void*)
{
}

void CQELProcessBase::ControllerChanged(int, int, float)
{
}

void CQELProcessBase::NoteControllerChanged(int, int, int, float)
{
}

void CQELProcessBase::DescribeValue(int, int, char[16])
{
}

void CQELProcessBase::AdjustValueText(int, char[16])
{
}

void CQELProcessBase::AdjustDisplayText(int, char[16])
{
}

bool CQELProcessBase::UpgradeProgram(juce::XmlElement*, int, int)
{
    return false;
}

bool CQELProcessBase::Initialise(CAudioStreamHandle* pAudioStream, CParameterManager* pParameterManager,
                                 CChannelManager* pInputManager, CChannelManager* pOutputManager,
                                 CStreamSink* pStreamSink)
{
    // The pointers are kept as given, with no null check. The destructor is defaulted, so it never
    // deletes them.
    m_pAudioStream = pAudioStream;
    m_pParameterManager = pParameterManager;
    m_pInputManager = pInputManager;
    m_pOutputManager = pOutputManager;
    m_pStreamSink = pStreamSink;
    return true;
}

int CQELProcessBase::GetTimingGranularity() const
{
    return m_nTimingGranularity;
}

int CQELProcessBase::GetInputCount() const
{
    return m_cInputChannels;
}

int CQELProcessBase::GetOutputCount() const
{
    return m_cOutputChannels;
}

int CQELProcessBase::GetMaxInternalPPQCounter() const
{
    return m_cMaxInternalPPQCounter;
}

int CQELProcessBase::GetProgramCount() const
{
    return m_cProgramSlots;
}

bool CQELProcessBase::IsAccumulatingOutput() const
{
    return m_bAccumulateOutput;
}
