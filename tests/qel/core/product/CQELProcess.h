// The test product's process: the framework's small test product, recording
// every hook the plug-in core calls, in order.
#pragma once

#include "qel/TestProduct.h"

#include <string>
#include <vector>

struct ProcessCall
{
    std::string strHook;
    int iOffset;
    int iFirst;
    int iSecond;
    float fValue;
};

class CQELProcess : public CTestProcess
{
public:
    void ProgramChanged(juce::AudioProcessorEditor* pEditor) override;
    void PreProcessBlock(juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi) override;
    void Reset() override;
    void SetChannelConfiguration(int cActiveInputs, int cActiveOutputs) override;
    void NoteOn(int iSampleOffset, int iNote, int iVelocity) override;
    void NoteOff(int iSampleOffset, int iNote) override;
    void ControllerChanged(int iSampleOffset, int iControllerId, float fValue) override;
    void NoteControllerChanged(int iSampleOffset, int iControllerId, int iNote, float fValue) override;
    bool HandleCommand(int iCommandId, int iArgument) override;
    void AdjustDisplayText(int iIndex, char szText[16]) override;
    bool UpgradeProgram(juce::XmlElement* pProgram, int iFromVersion, int iToVersion) override;
    // One module in the post chain that publishes the transport position.
    bool BuildGraph(float fSampleRate) override;

    // The transport position the engine handed its modules in its last pass.
    static double s_dEnginePosition;

    // The calls of one kind, in order.
    std::vector<ProcessCall> CallsOf(const std::string& strHook) const;

    std::vector<ProcessCall> m_vCalls;
    juce::AudioProcessorEditor* m_pLastEditor = nullptr;
    // Commands the process claims.
    int m_iOwnCommand = 555;
    // Whether older programs may be upgraded.
    bool m_bAcceptUpgrade = false;
};
