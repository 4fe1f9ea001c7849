// A rig that owns an engine stream with the test modules registered and runs
// host blocks through it, and the events the tests post into it.
#pragma once

#include <algorithm>
#include <vector>

#include "TestModules.h"
#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/flow/CEvent.h"

inline CEvent MakeEvent(int iDelta, int iChain, int iModule, int etType, float fValue = 0.0f,
                        int iValue = 0)
{
    CEvent event{};
    event.iDelta = iDelta;
    event.iChain = iChain;
    event.iModule = iModule;
    event.etType = etType;
    event.fValue = fValue;
    event.iValue = iValue;
    return event;
}

// A stream with the test modules registered, a sample rate, and host buffers.
class StreamRig
{
public:
    explicit StreamRig(int cInputs = 0, int cOutputs = 0)
        : m_vInputs(cInputs), m_vOutputs(cOutputs), m_prgpInputs(cInputs), m_prgpOutputs(cOutputs)
    {
        RegisterTestModules(m_Stream);
        m_Stream.SetSampleRate(48000.0f);
        m_Stream.SetInputCount(cInputs);
        m_Stream.SetOutputCount(cOutputs);
    }

    CAudioStream& Stream() { return m_Stream; }

    template <class T>
    T* Module(int iChain, int iKey)
    {
        CChain* pChain = m_Stream.GetChain(iChain);
        return pChain != nullptr ? dynamic_cast<T*>(pChain->FindModule(iKey)) : nullptr;
    }

    // Adds a module and returns it, or null when the stream refused it.
    template <class T>
    T* Add(int iType, int iChain, int iKey)
    {
        if (!m_Stream.AddModule(iType, iChain, iKey))
            return nullptr;
        return Module<T>(iChain, iKey);
    }

    // Maps host output k to output 0 of a post-chain module and enables it.
    void MapOutput(int iHostOutput, int iKey, int iOutput = 0)
    {
        m_Stream.MapOutput(iHostOutput, iKey, iOutput);
        m_Stream.EnableOutput(iHostOutput, true);
    }
    void MapInput(int iHostInput, int iKey, int iOutput = 0)
    {
        m_Stream.MapInput(iHostInput, iKey, iOutput);
        m_Stream.EnableInput(iHostInput, true);
    }

    // Commits the events as one batch, as a builder would.
    void Post(const std::vector<CEvent>& vEvents)
    {
        const int iQueue = m_Stream.CreatePrivateQueue();
        for (const CEvent& event : vEvents)
            m_Stream.PostToPrivateQueue(event, iQueue);
        m_Stream.CommitPrivateQueue(iQueue);
    }

    // Fills host input channel j with a signal.
    template <class F>
    void SetInput(int iHostInput, int cSamples, F fnSample)
    {
        m_vInputs[iHostInput].resize(cSamples);
        for (int i = 0; i < cSamples; ++i)
            m_vInputs[iHostInput][i] = fnSample(i);
    }

    // Gives the host buffers cSamples each, written, as a host has its buffers
    // before it calls the engine: a pass of at most that many samples then
    // takes no memory of its own.
    void SizeBuffers(int cSamples)
    {
        for (size_t j = 0; j < m_vInputs.size(); ++j)
        {
            m_vInputs[j].resize(cSamples);
            m_prgpInputs[j] = m_vInputs[j].data();
        }
        for (size_t k = 0; k < m_vOutputs.size(); ++k)
        {
            m_vOutputs[k].resize(cSamples);
            m_prgpOutputs[k] = m_vOutputs[k].data();
        }
    }

    // One engine pass of cSamples; host outputs start filled with fInitial.
    void Run(int cSamples, bool bAccumulate = false, float fInitial = -7.0f)
    {
        SizeBuffers(cSamples);
        for (std::vector<float>& vOutput : m_vOutputs)
            std::fill(vOutput.begin(), vOutput.end(), fInitial);
        m_Stream.Process(m_prgpInputs.data(), m_prgpOutputs.data(), cSamples, bAccumulate);
    }

    const std::vector<float>& Output(int iHostOutput) const { return m_vOutputs[iHostOutput]; }

private:
    CAudioStream m_Stream;
    std::vector<std::vector<float>> m_vInputs;
    std::vector<std::vector<float>> m_vOutputs;
    std::vector<float*> m_prgpInputs;
    std::vector<float*> m_prgpOutputs;
};
