// The engine's test modules: tiny modules of known behaviour that the engine's
// tests, the product's module tests and the engine's benchmark build their
// graphs of, with their type ids and their registration.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"

// Type ids of the test modules, clear of the engine's and the product's: those
// here, which RegisterTestModules registers, and those of the modules a rig,
// a test or a benchmark makes for itself.
enum TestModuleType
{
    tm_ramp = 60001,
    tm_constant = 60002,
    tm_inlet = 60003,
    tm_copy = 60004,
    tm_add = 60005,
    tm_probe = 60006,
    tm_voiceEnd = 60100,
    tm_signal = 60101,
    tm_loopMix = 60102,
    tm_countingAdd = 60201,
    tm_tickedAdd = 60202,
    tm_toucher = 60203,
    tm_scriptedRun = 60204,
    tm_benchMix = 60902,
    tm_rigSignal = 61001,
    tm_rigTap = 61002
};

// A test module of tcInputs inputs (at most two), read through m_pIn0 and
// m_pIn1, and one output, which it writes through m_pOut.
template <int tcInputs>
class CTestModule : public CModule
{
    static_assert(tcInputs >= 0 && tcInputs <= 2, "a test module has at most two inputs");

public:
    CTestModule()
    {
        m_cInputs = tcInputs;
        m_cOutputs = 1;
    }
    bool Init() override
    {
        float** const rgppIn[2] = {&m_pIn0, &m_pIn1};
        for (int i = 0; i < tcInputs; ++i)
            m_InputPorts.BindInput(i, rgppIn[i]);
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }

    float* m_pIn0 = nullptr;
    float* m_pIn1 = nullptr;
    float* m_pOut = nullptr;
};

using CTestOutputModule = CTestModule<0>;
using CTestOneInputModule = CTestModule<1>;
using CTestTwoInputModule = CTestModule<2>;

// A test module computed sample by sample: a block is Tick over its samples,
// and the output is dynamic unless Prepare is overridden.
template <int tcInputs>
class CTestTickedModule : public CTestModule<tcInputs>
{
public:
    bool Prepare() override
    {
        CModule::m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        for (int i = 0; i < cCount; ++i)
            this->Tick();
    }
};

// Gives output 0 the flags of input 0, as a module that passes its input on.
inline void PassFlagsOn(const CInputManager& inputs, COutputManager& outputs)
{
    if (inputs.IsZero(0))
        outputs.SetZero(0);
    else if (inputs.IsStatic(0))
        outputs.SetStatic(0);
    if (inputs.IsDynamic(0))
        outputs.SetDynamic(0);
}

// Takes the value of an et_setValue event into fValue; false for any other
// event, which the module does not handle.
inline bool TakeSetValue(const CEvent& event, float& fValue)
{
    if (event.etType != et_setValue)
        return false;
    fValue = event.fValue;
    return true;
}

// Writes the running sample count 0, 1, 2, ... plus its offset (et_setValue);
// output dynamic.
class CTestRamp : public CTestTickedModule<0>
{
public:
    void Tick() override { *m_pOut++ = m_fOffset + static_cast<float>(m_cCounter++); }
    bool HandleEvent(const CEvent& event) override { return TakeSetValue(event, m_fOffset); }

    float m_fOffset = 0.0f;
    long m_cCounter = 0;
};

// A constant set by et_setValue: output static, and zero when the value is 0.
class CTestConstant : public CTestOutputModule
{
public:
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
    bool HandleEvent(const CEvent& event) override { return TakeSetValue(event, m_fValue); }

    float m_fValue = 0.0f;
};

// Like the host-input entry module: the stream writes its output buffer; the
// module itself writes nothing and sets no flag.
class CTestInlet : public CTestOutputModule
{
public:
    void Process(int cCount) override { m_pOut += cCount; }
};

// Passes its input on, following the input's flags; ticks copy exactly.
class CTestCopy : public CTestOneInputModule
{
public:
    bool Prepare() override
    {
        ++m_cPrepared;
        PassFlagsOn(m_InputPorts, m_OutputPorts);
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
            m_OutputPorts.FillStatic(0, cCount, *m_pIn0);
        }
        else
        {
            for (int i = 0; i < cCount; ++i)
                *m_pOut++ = *m_pIn0++;
            return;
        }
        m_pIn0 += cCount;
    }
    void Tick() override
    {
        ++m_cTicks;
        *m_pOut++ = *m_pIn0++;
    }
    void ActivityChanged(int iReason) override { m_vReasons.push_back(iReason); }
    void Message(void* pData) override { m_vMessages.push_back(pData); }

    int m_cPrepared = 0;
    int m_cProcessed = 0;
    int m_cTicks = 0;
    std::vector<int> m_vReasons;
    std::vector<void*> m_vMessages;
};

// Sums its two inputs sample by sample; output dynamic.
class CTestAdd : public CTestTickedModule<2>
{
public:
    void Tick() override { *m_pOut++ = *m_pIn0++ + *m_pIn1++; }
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

// How a CTestSignal flags its output.
enum SignalFlag
{
    sf_dynamic,
    sf_static,
    sf_unflagged
};

// Plays fn(n) for the running sample count n.
class CTestSignal : public CTestTickedModule<0>
{
public:
    bool Prepare() override
    {
        if (m_Flag == sf_dynamic)
            m_OutputPorts.SetDynamic(0);
        else if (m_Flag == sf_static)
            m_OutputPorts.SetStatic(0);
        return true;
    }
    void Tick() override { *m_pOut++ = m_fnSample ? m_fnSample(m_iSample++) : 0.0f; }

    std::function<float(long)> m_fnSample;
    SignalFlag m_Flag = sf_dynamic;
    long m_iSample = 0;
};

// out = in0 + gain x in1, flagged like input 0 (dynamic when input 0 carries
// no flag); with gain 0 it closes a loop without changing the signal.
class CTestLoopMix : public CTestTickedModule<2>
{
public:
    bool Prepare() override
    {
        if (m_InputPorts.IsStatic(0))
            m_OutputPorts.SetStatic(0);
        else
            m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Tick() override { *m_pOut++ = *m_pIn0++ + m_fGain * *m_pIn1++; }

    float m_fGain = 0.0f;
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
    stream.RegisterModule(tm_signal, CreateTestModule<CTestSignal>);
    stream.RegisterModule(tm_loopMix, CreateTestModule<CTestLoopMix>);
}
