// The harmonizing delay's process: declares its 46 parameters and their value
// texts, names its channels, builds the DSP graph of three transposing delay
// lines in the audio engine, and turns every parameter change, reset and
// channel configuration into engine events.
#pragma once

#include "qel/core/CQELProcessBase.h"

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
    void SetChannelConfiguration(int cActiveInputs, int cActiveOutputs) override;
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue) override;
    // The events of all the changes, in order, as one batch.
    void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void AdjustDisplayText(int iIndex, char szText[16]) override;

private:
    void PostParameterEvents(CEventBuilder& builder, int iIndex, float fPlainValue);
};
