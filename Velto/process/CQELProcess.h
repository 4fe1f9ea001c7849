// The harmonizing delay's process: declares its 46 parameters and their value
// texts, names its channels, builds the DSP graph of three transposing delay
// lines in the audio engine, and turns every parameter change, reset and
// channel configuration into engine events.
#pragma once

#include "Velto/process/ParameterIndex.h"
#include "qel/core/CQELProcessBase.h"

#include <array>

class CEventBuilder;

class CQELProcess : public CQELProcessBase
{
public:
    CQELProcess();
    ~CQELProcess() override;

    bool BuildGraph(float fSampleRate) override;
    bool DefineParameters() override;
    bool DefineChannels() override;
    // Resets the delay lines and clears the overload marks of the editor's VU
    // meters.
    void ProgramChanged(juce::AudioProcessorEditor* pEditor) override;
    void Reset() override;
    void WireChannels(int cActiveInputs, int cActiveOutputs) override;
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue) override;
    // The events of all the changes, in order, as one batch.
    void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void AdjustValueText(int iIndex, char szText[16]) override;
    void AdjustDisplayText(int iIndex, char szText[16]) override;

private:
    static constexpr int kiModeUnknown = -1;

    void PostParameterEvents(CEventBuilder& builder, int iIndex, float fPlainValue);

    // The mode each line's chains are wired for, by the events posted so far;
    // read and written only by the changes, which the parameter manager's
    // lock keeps one at a time.
    std::array<int, kcLines> m_rgiWiredMode{kiModeUnknown, kiModeUnknown, kiModeUnknown};
};
