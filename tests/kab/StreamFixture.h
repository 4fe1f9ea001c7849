#pragma once

// Test support for engine and module tests: a few tiny modules with known
// behaviour, their registration, and a rig that owns a stream and runs host
// blocks through it.

#include <cmath>
#include <new>
#include <vector>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"

// Type ids of the test modules, clear of the engine's and the product's.
enum TestModuleType
{
    tm_ramp = 60001,
    tm_constant = 60002,
    tm_inlet = 60003,
    tm_copy = 60004,
    tm_add = 60005,
    tm_probe = 60006
};

// Writes the running sample count 0, 1, 2, ... plus its offset (et_setValue);
// output dynamic.
class CTestRamp : public CModule
{
public:
    CTestRamp() { m_cOutputs = 1; }
    bool Init() override
    {
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }
    bool Prepare() override
    {
        m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = m_fOffset + static_cast<float>(m_cCounter++);
    }
    bool HandleEvent(const CEvent& event) override
    {
        if (event.etType != et_setValue)
            return false;
        m_fOffset = event.fValue;
        return true;
    }

    float* m_pOut = nullptr;
    float m_fOffset = 0.0f;
    long m_cCounter = 0;
};

// A constant set by et_setValue: output static, and zero when the value is 0.
class CTestConstant : public CModule
{
public:
    CTestConstant() { m_cOutputs = 1; }
    bool Init() override
    {
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }
    bool Prepare() override
    {
        if (m_fValue == 0.0f)
            m_OutputPorts.SetZero(0);
        else
            m_OutputPorts.SetStatic(0);
        return true;
    }
    void Process(int cCount) override
    {
        if (m_OutputPorts.IsZero(0))
            m_OutputPorts.Skip(0, cCount);
        else
            m_OutputPorts.FillStatic(0, cCount, m_fValue);
    }
    bool HandleEvent(const CEvent& event) override
    {
        if (event.etType != et_setValue)
            return false;
        m_fValue = event.fValue;
        return true;
    }

    float* m_pOut = nullptr;
    float m_fValue = 0.0f;
};

// Like the host-input entry module: the stream writes its output buffer; the
// module itself writes nothing and sets no flag.
class CTestInlet : public CModule
{
public:
    CTestInlet() { m_cOutputs = 1; }
    bool Init() override
    {
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }
    void Process(int cCount) override { m_pOut += cCount; }

    float* m_pOut = nullptr;
};

// Passes its input on, following the input's flags; ticks copy exactly.
class CTestCopy : public CModule
{
public:
    CTestCopy()
    {
        m_cInputs = 1;
        m_cOutputs = 1;
    }
    bool Init() override
    {
        m_InputPorts.BindInput(0, &m_pIn);
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }
    bool Prepare() override
    {
        ++m_cPrepared;
        if (m_InputPorts.IsZero(0))
            m_OutputPorts.SetZero(0);
        else if (m_InputPorts.IsStatic(0))
            m_OutputPorts.SetStatic(0);
        if (m_InputPorts.IsDynamic(0))
            m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        ++m_cProcessed;
        if (m_OutputPorts.IsZero(0))
        {
            m_OutputPorts.Skip(0, cCount);
        }
        else if (m_OutputPorts.IsStatic(0))
        {
            m_OutputPorts.FillStatic(0, cCount, *m_pIn);
        }
        else
        {
            for (int i = 0; i < cCount; ++i)
                *m_pOut++ = *m_pIn++;
            return;
        }
        m_pIn += cCount;
    }
    void Tick() override
    {
        ++m_cTicks;
        *m_pOut++ = *m_pIn++;
    }
    void ActivityChanged(int iReason) override { m_vReasons.push_back(iReason); }
    void Message(void* pData) override { m_vMessages.push_back(pData); }

    float* m_pIn = nullptr;
    float* m_pOut = nullptr;
    int m_cPrepared = 0;
    int m_cProcessed = 0;
    int m_cTicks = 0;
    std::vector<int> m_vReasons;
    std::vector<void*> m_vMessages;
};

// Sums its two inputs sample by sample; output dynamic.
class CTestAdd : public CModule
{
public:
    CTestAdd()
    {
        m_cInputs = 2;
        m_cOutputs = 1;
    }
    bool Init() override
    {
        m_InputPorts.BindInput(0, &m_pIn0);
        m_InputPorts.BindInput(1, &m_pIn1);
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }
    bool Prepare() override
    {
        m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        for (int i = 0; i < cCount; ++i)
            Tick();
    }
    void Tick() override { *m_pOut++ = *m_pIn0++ + *m_pIn1++; }

    float* m_pIn0 = nullptr;
    float* m_pIn1 = nullptr;
    float* m_pOut = nullptr;
};

// An always-run sink that records what reaches it: every input sample, the
// length of every sub-block, the flags its input had, and every event with the
// number of samples it had processed when the event arrived.
class CTestProbe : public CModule
{
public:
    struct Arrival
    {
        long iSample;
        CEvent event;
    };

    CTestProbe()
    {
        m_cInputs = 1;
        m_bAlwaysRun = true;
        m_bWantsBlockStart = true;
        m_bWantsSampleRate = true;
        m_vSamples.reserve(1 << 16);
    }
    bool Init() override
    {
        m_InputPorts.BindInput(0, &m_pIn);
        return true;
    }
    bool BlockStart() override
    {
        ++m_cBlockStarts;
        return true;
    }
    bool Prepare() override
    {
        m_bInZero = m_InputPorts.IsZero(0);
        m_bInStatic = m_InputPorts.IsStatic(0);
        m_bInDynamic = m_InputPorts.IsDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        m_vBlocks.push_back(cCount);
        for (int i = 0; i < cCount; ++i)
            m_vSamples.push_back(*m_pIn++);
    }
    void Tick() override { m_vSamples.push_back(*m_pIn++); }
    void SetSampleRate(float fRate) override { m_vRates.push_back(fRate); }
    bool HandleEvent(const CEvent& event) override
    {
        m_vArrivals.push_back({static_cast<long>(m_vSamples.size()), event});
        return m_bHandles;
    }
    void ActivityChanged(int iReason) override { m_vReasons.push_back(iReason); }

    float* m_pIn = nullptr;
    bool m_bHandles = true;
    bool m_bInZero = false;
    bool m_bInStatic = false;
    bool m_bInDynamic = false;
    int m_cBlockStarts = 0;
    std::vector<float> m_vSamples;
    std::vector<int> m_vBlocks;
    std::vector<float> m_vRates;
    std::vector<Arrival> m_vArrivals;
    std::vector<int> m_vReasons;
};

template <class T>
CModule* CreateTestModule()
{
    return new (std::nothrow) T;
}

inline void RegisterTestModules(CAudioStream& stream)
{
    stream.RegisterModule(tm_ramp, CreateTestModule<CTestRamp>);
    stream.RegisterModule(tm_constant, CreateTestModule<CTestConstant>);
    stream.RegisterModule(tm_inlet, CreateTestModule<CTestInlet>);
    stream.RegisterModule(tm_copy, CreateTestModule<CTestCopy>);
    stream.RegisterModule(tm_add, CreateTestModule<CTestAdd>);
    stream.RegisterModule(tm_probe, CreateTestModule<CTestProbe>);
}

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

    // One engine pass of cSamples; host outputs start filled with fInitial.
    void Run(int cSamples, bool bAccumulate = false, float fInitial = -7.0f)
    {
        for (size_t j = 0; j < m_vInputs.size(); ++j)
        {
            m_vInputs[j].resize(cSamples);
            m_prgpInputs[j] = m_vInputs[j].data();
        }
        for (size_t k = 0; k < m_vOutputs.size(); ++k)
        {
            m_vOutputs[k].assign(cSamples, fInitial);
            m_prgpOutputs[k] = m_vOutputs[k].data();
        }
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
