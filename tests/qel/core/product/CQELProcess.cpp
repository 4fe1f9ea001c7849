#include "CQELProcess.h"

#include "qel/core/qel_types.h"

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
    return iCommandId == m_iOwnCommand;
}

// Mode 2 shows a shorter text wherever the editor shows texts.
void CQELProcess::AdjustDisplayText(int iIndex, char szText[16])
{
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
