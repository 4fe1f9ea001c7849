/*
 * Test process that appends each hook call it receives, with its arguments, to m_vCalls in arrival
 * order, which CallsOf filters by hook name. BuildGraph installs one post-chain probe module whose
 * Prepare stores the stream's transport position in the static s_dEnginePosition for tests to
 * read. HandleCommand and UpgradeProgram answer from m_iOwnCommand and m_bAcceptUpgrade, so a test
 * steers the core by setting those members before the calls.
 */
#include "CQELProcess.h"

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"
#include "qel/core/qel_types.h"

#include <new>

namespace
{
// Publishes the transport position the engine hands its modules, at every
// pass. Its one output, silent, is the first host output, so that it runs.
class CModule_PositionProbe : public CModule
{
public:
    // Declares the single output that Init binds and that BuildGraph maps as host output 0.
    CModule_PositionProbe() { m_cOutputs = 1; }

    bool Init() override
    {
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }

    bool Prepare() override
    {
        CQELProcess::s_dEnginePosition = m_pStream->GetTransport().dPosition;
        m_OutputPorts.SetZero(0);
        return true;
    }

    void Process(int cCount) override { m_OutputPorts.Skip(0, cCount); }

private:
    float* m_pOut = nullptr;
};

CModule* CreatePositionProbe()
{
    // With nothrow, a failed allocation hands the stream a null module instead of throwing.
    return new (std::nothrow) CModule_PositionProbe;
}

const int kiPositionProbeType = 0xD0D0;
// This key names the one instance both in AddModule and again in MapOutput, so the two must agree.
const int kiPositionProbeKey = 10002;
} // namespace

// Stays -1.0 until a probe's Prepare first writes it, so a test can tell that no pass has run.
double CQELProcess::s_dEnginePosition = -1.0;

bool CQELProcess::BuildGraph(float)
{
    m_pAudioStream->RegisterModule(kiPositionProbeType, &CreatePositionProbe);
    // The && chain stops at the first step that returns false, so Start runs only after the module
    // is added and host output 0 is mapped to its output 0.
    return m_pAudioStream->AddModule(kiPositionProbeType, ct_post, kiPositionProbeKey)
        && m_pAudioStream->SetOutputCount(1) && m_pAudioStream->MapOutput(0, kiPositionProbeKey, 0)
        && m_pAudioStream->Start();
}

void CQELProcess::ProgramChanged(juce::AudioProcessorEditor* pEditor)
{
    m_pLastEditor = pEditor;
    m_vCalls.push_back({"ProgramChanged", 0, 0, 0, 0.0f});
}

void CQELProcess::PreProcessBlock(juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi)
{
    m_vCalls.push_back({"PreProcessBlock", 0, buffer.getNumSamples(), midi.getNumEvents(), 0.0f});
}

void CQELProcess::Reset()
{
    m_vCalls.push_back({"Reset", 0, 0, 0, 0.0f});
}

void CQELProcess::SetChannelConfiguration(int cActiveInputs, int cActiveOutputs)
{
    m_vCalls.push_back({"SetChannelConfiguration", 0, cActiveInputs, cActiveOutputs, 0.0f});
}

void CQELProcess::NoteOn(int iSampleOffset, int iNote, int iVelocity)
{
    m_vCalls.push_back({"NoteOn", iSampleOffset, iNote, iVelocity, 0.0f});
}

void CQELProcess::NoteOff(int iSampleOffset, int iNote)
{
    m_vCalls.push_back({"NoteOff", iSampleOffset, iNote, 0, 0.0f});
}

void CQELProcess::ControllerChanged(int iSampleOffset, int iControllerId, float fValue)
{
    m_vCalls.push_back({"ControllerChanged", iSampleOffset, iControllerId, 0, fValue});
}

void CQELProcess::NoteControllerChanged(int iSampleOffset, int iControllerId, int iNote, float fValue)
{
    m_vCalls.push_back({"NoteControllerChanged", iSampleOffset, iControllerId, iNote, fValue});
}

bool CQELProcess::HandleCommand(int iCommandId, int iArgument)
{
    m_vCalls.push_back({"HandleCommand", 0, iCommandId, iArgument, 0.0f});
    // The call is recorded even when unclaimed; only m_iOwnCommand, 555 unless a test changes it,
    // returns true.
    return iCommandId == m_iOwnCommand;
}

// Mode 2 shows a shorter text wherever the editor shows texts.
void CQELProcess::AdjustDisplayText(int iIndex, char szText[16])
{
    // Only an exact "Diatonic" at tp_mode becomes "Dia"; other texts and other indexes pass
    // through unchanged.
    if (iIndex == tp_mode && juce::String(szText) == "Diatonic")
        SafeStringCopy(szText, "Dia", 16);
}

bool CQELProcess::UpgradeProgram(juce::XmlElement*, int, int)
{
    return m_bAcceptUpgrade;
}

std::vector<ProcessCall> CQELProcess::CallsOf(const std::string& strHook) const
{
    std::vector<ProcessCall> vCalls;
    for (const ProcessCall& call : m_vCalls)
        if (call.strHook == strHook)
            vCalls.push_back(call);
    return vCalls;
}
