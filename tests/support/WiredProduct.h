// The product without its plug-in core: the product's process with the
// parameter manager, the channel managers, the program store and the engine,
// wired as the core wires them. Tests, benchmarks and fuzz targets drive the
// product's parameter path and render audio through it.
#pragma once

#include "CoreWiring.h"

#include "Velto/process/CQELProcess.h"
#include "Velto/process/ParameterIndex.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "qel/channel/CChannelManager.h"

class CWiredProduct : public CCoreWiring
{
public:
    // The parameter path alone: the process defines its parameters and has no
    // engine behind it, so a change reaches ParameterChanged and no further.
    struct ParametersOnly
    {
    };
    explicit CWiredProduct(ParametersOnly)
    {
        m_Process.Initialise(nullptr, &m_Parameters, &m_Inputs, &m_Outputs, nullptr);
        m_bDefined = m_Process.DefineParameters();
    }

    // The whole product: parameters and channels defined, the graph built, the
    // store made, and every parameter stored once at its default, which makes
    // the graph's variable connections; the engine runs at fSampleRate, 120
    // beats per minute in 4/4, standing still, as a host with the given
    // numbers of active channels.
    explicit CWiredProduct(float fSampleRate, int cActiveInputs = 2, int cActiveOutputs = 2)
        : m_cActiveInputs(cActiveInputs), m_cActiveOutputs(cActiveOutputs)
    {
        m_Process.Initialise(&m_Stream, &m_Parameters, &m_Inputs, &m_Outputs, nullptr);
        m_bDefined = m_Process.DefineParameters() && m_Process.DefineChannels();
        m_bBuilt = m_Process.BuildGraph(0.0f);
        InitialiseStore(m_Process.GetProgramCount(), &m_Process);
        m_Programs.SetProgramVersion(1);
        for (int i = 0; i < kcParameters; ++i)
            m_Parameters.SetParameterValue(0, i, m_Parameters.GetDefaultValue(i));
        m_Stream.SetSampleRate(fSampleRate);
        m_Stream.SetTempo(120.0f);
        m_Stream.SetTimeSignature(4, 4);
        m_Stream.SetTransportState(false, false);
        m_Process.SetChannelConfiguration(cActiveInputs, cActiveOutputs);
    }

    // The core hands each change to the process, and the product names its
    // values.
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float) override
    {
        m_Process.ParameterChanged(iSampleOffset, iIndex, fPlain);
    }
    void DescribeValue(int iIndex, int iValue, char szText[16]) override
    {
        m_Process.DescribeValue(iIndex, iValue, szText);
    }

    // Sets a parameter by its display value (dB, ms, semitones...), a stepped
    // one by its step, exactly as a program stores it.
    void Set(int iIndex, float fDisplay, int iSampleOffset = 0)
    {
        const int cSteps = m_Parameters.GetEnumValueCount(iIndex);
        if (cSteps > 1)
            SetNormalised(iIndex, fDisplay / static_cast<float>(cSteps - 1), iSampleOffset);
        else
            m_Parameters.SetDisplayValue(iSampleOffset, iIndex, fDisplay);
    }
    void SetNormalised(int iIndex, float fNormalised, int iSampleOffset = 0)
    {
        m_Parameters.SetParameterValue(iSampleOffset, iIndex, fNormalised);
    }

    // One host block of the product's two channels each way, the channels
    // beyond the active ones switched off.
    void Process(float** prgpInputs, float** prgpOutputs, int cFrames)
    {
        for (int i = 0; i < 2; ++i)
        {
            m_Stream.EnableInput(i, i < m_cActiveInputs);
            m_Stream.EnableOutput(i, i < m_cActiveOutputs);
        }
        m_Stream.Process(prgpInputs, prgpOutputs, cFrames, false);
    }

    CAudioStreamHandle m_Stream;
    CChannelManager m_Inputs;
    CChannelManager m_Outputs;
    CQELProcess m_Process;
    // Whether the process defined what this form asks of it, and built its
    // graph.
    bool m_bDefined = false;
    bool m_bBuilt = false;

private:
    int m_cActiveInputs = 2;
    int m_cActiveOutputs = 2;
};
