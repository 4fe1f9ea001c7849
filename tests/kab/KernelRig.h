#pragma once

// Test support for the engine's stateless modules: sources whose flags and
// samples are chosen per input, a pass-through tap that puts a module on a
// feedback loop without changing what it reads, and a rig that runs one module
// either way and checks its flags and samples against a plain reference.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/StreamRig.h"

// How an input of the module under test is fed.
enum SourceKind
{
    sk_unconnected,
    // A connected source flagged zero.
    sk_zero,
    // Flagged static; the first sample is the value.
    sk_static,
    // Flagged dynamic; the samples repeat.
    sk_dynamic,
    // No flag at all, like a host input.
    sk_plain
};

struct Source
{
    SourceKind kind;
    std::vector<float> vSamples;

    bool IsConnected() const { return kind != sk_unconnected; }
    // What the module reads at sample n.
    float At(long n) const
    {
        if (kind == sk_unconnected || kind == sk_zero)
            return 0.0f;
        if (kind == sk_static)
            return vSamples[0];
        return vSamples[static_cast<size_t>(n) % vSamples.size()];
    }
};

inline Source Unconnected()
{
    return {sk_unconnected, {}};
}
inline Source Silent()
{
    return {sk_zero, {}};
}
inline Source Constant(float fValue)
{
    return {sk_static, {fValue}};
}
inline Source Changing(std::vector<float> vSamples)
{
    return {sk_dynamic, std::move(vSamples)};
}
inline Source Plain(std::vector<float> vSamples)
{
    return {sk_plain, std::move(vSamples)};
}

// Writes its source's samples with its source's flags.
class CRigSignal : public CTestOutputModule
{
public:
    bool Prepare() override
    {
        if (m_Source.kind == sk_zero)
            m_OutputPorts.SetZero(0);
        else if (m_Source.kind == sk_static)
            m_OutputPorts.SetStatic(0);
        else if (m_Source.kind == sk_dynamic)
            m_OutputPorts.SetDynamic(0);
        return true;
    }
    void Process(int cCount) override
    {
        if (m_Source.kind == sk_zero)
            m_OutputPorts.Skip(0, cCount);
        else if (m_Source.kind == sk_static)
            m_OutputPorts.FillStatic(0, cCount, m_Source.vSamples[0]);
        else
            for (int i = 0; i < cCount; ++i)
                *m_pOut++ = m_Source.At(m_iNext + i);
        m_iNext += cCount;
    }

    Source m_Source{sk_zero, {}};
    long m_iNext = 0;
};

// Passes input 0 on exactly, with its flags; input 1 only closes a loop.
class CRigTap : public CTestTickedModule<2>
{
public:
    bool Prepare() override
    {
        PassFlagsOn(m_InputPorts, m_OutputPorts);
        return true;
    }
    void Tick() override
    {
        *m_pOut++ = *m_pIn0++;
        ++m_pIn1;
    }
    // The tap's output never waits for the loop's return, so once the run's
    // first sample is done the module under test computes the rest in a row
    // when it can.
    bool TicksByBlock() const override { return true; }
    uint32_t WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs) override
    {
        if ((uCompleteInputs & 1) == 0)
            return 0;
        for (int i = 0; i < cCount; ++i)
            m_pOut[i] = m_pIn0[i];
        return 1;
    }
};

// One event for the module under test, applied at the start of the next pass.
struct Setting
{
    int etType;
    float fValue;
    int iValue;
};

// The flags of an output as letters: z zero, s static, d dynamic.
inline std::string FlagLetters(const OutputPort& port)
{
    std::string sz;
    if (port.bZero)
        sz += 'z';
    if (port.bStatic)
        sz += 's';
    if (port.bDynamic)
        sz += 'd';
    return sz;
}

// Equal samples, or both not a number.
inline ::testing::AssertionResult SameSample(float fActual, float fExpected)
{
    if (fActual == fExpected || (std::isnan(fActual) && std::isnan(fExpected)))
        return ::testing::AssertionSuccess();
    char szText[96];
    std::snprintf(szText, sizeof szText, "got %.9g, expected %.9g", fActual, fExpected);
    return ::testing::AssertionFailure() << szText;
}

// A module of one type in the post chain, its outputs mapped to host outputs,
// each input fed from a source of the pre chain. In a loop, each connected
// input is fed through a tap that runs just before the module and takes
// output 0 of the module back in, so the module lies on a feedback loop: it
// ticks the first sample of every sub-block and, when it can, computes the
// rest in a row, reading exactly what its sources write.
class KernelRig
{
public:
    static constexpr int kiModule = 1;
    // What an output buffer holds before the module first writes it.
    static constexpr float kfUnwritten = 777.0f;

    KernelRig(int iType, std::vector<Source> vInputs, bool bLoop = false, int cOutputs = 1)
        : m_Rig(0, cOutputs), m_vInputs(std::move(vInputs)), m_cOutputs(cOutputs)
    {
        CAudioStream& stream = m_Rig.Stream();
        stream.RegisterModule(tm_rigSignal, CreateTestModule<CRigSignal>);
        stream.RegisterModule(tm_rigTap, CreateTestModule<CRigTap>);
        const int cInputs = static_cast<int>(m_vInputs.size());
        for (int i = 0; i < cInputs; ++i)
        {
            if (!m_vInputs[i].IsConnected())
                continue;
            CRigSignal* pSignal = m_Rig.Add<CRigSignal>(tm_rigSignal, ct_pre, 100 + i);
            pSignal->m_Source = m_vInputs[i];
            if (bLoop)
            {
                m_Rig.Add<CRigTap>(tm_rigTap, ct_post, 200 + i);
                stream.Connect(ct_pre, 100 + i, 0, ct_post, 200 + i, 0);
            }
        }
        m_pModule = m_Rig.Add<CModule>(iType, ct_post, kiModule);
        if (m_pModule == nullptr)
        {
            ADD_FAILURE() << "module type " << iType << " is not registered";
            return;
        }
        for (int i = 0; i < cInputs; ++i)
        {
            if (!m_vInputs[i].IsConnected())
                continue;
            if (bLoop)
            {
                stream.Connect(ct_post, 200 + i, 0, ct_post, kiModule, i);
                stream.Connect(ct_post, kiModule, 0, ct_post, 200 + i, 1);
            }
            else
            {
                stream.Connect(ct_pre, 100 + i, 0, ct_post, kiModule, i);
            }
        }
        for (int k = 0; k < cOutputs; ++k)
        {
            m_Rig.MapOutput(k, kiModule, k);
            float* pBuffer = m_pModule->GetOutputBuffer(k);
            for (int i = 0; i < COutputManager::kcBufferSamples; ++i)
                pBuffer[i] = kfUnwritten;
        }
        stream.Start();
    }

    bool IsValid() const { return m_pModule != nullptr; }
    CModule& Module() { return *m_pModule; }
    StreamRig& Rig() { return m_Rig; }
    const std::vector<Source>& Inputs() const { return m_vInputs; }

    void Set(const Setting& setting)
    {
        m_Rig.Post({MakeEvent(0, ct_post, kiModule, setting.etType, setting.fValue,
                              setting.iValue)});
    }
    void Set(int etType, float fValue, int iValue = 0) { Set(Setting{etType, fValue, iValue}); }

    // One pass; up to 256 samples make one sub-block, so the flags read
    // afterwards are the pass's.
    void Run(int cSamples)
    {
        m_Rig.Run(cSamples);
        m_iPassStart = m_iNext;
        m_iNext += cSamples;
    }
    long PassStart() const { return m_iPassStart; }
    std::string Flags(int iOutput = 0) const
    {
        return FlagLetters(m_pModule->GetOutputPort(iOutput));
    }
    const float* Buffer(int iOutput = 0) const { return m_pModule->GetOutputBuffer(iOutput); }
    const std::vector<float>& Host(int iOutput = 0) const { return m_Rig.Output(iOutput); }

private:
    StreamRig m_Rig;
    std::vector<Source> m_vInputs;
    int m_cOutputs;
    CModule* m_pModule = nullptr;
    long m_iPassStart = 0;
    long m_iNext = 0;
};

// What a module writes into a buffer flagged zero when it ticks in a feedback
// run: 0, the value it computes anyway, or nothing at all.
enum ZeroTick
{
    zt_writesZero,
    zt_writesValue,
    zt_skips
};

// The samples of every input at one instant, with what the reference needs to
// know about the inputs and the run.
struct Instant
{
    const std::vector<Source>* pvInputs;
    std::vector<float> vIn;
    // The sample a feedback run writes, not the block run's.
    bool bTick;
    int iOutput;

    float operator[](size_t i) const { return vIn[i]; }
    bool Connected(size_t i) const { return (*pvInputs)[i].IsConnected(); }
};

// The plain value of one output sample from the inputs' samples of the same
// instant.
typedef std::function<float(const Instant&)> Reference;

// One row of a kernel table: the inputs and the flags every output must get.
struct KernelCase
{
    std::vector<Source> vInputs;
    const char* szFlags;
};

// Runs the row by block and, when something is connected, in a feedback loop,
// over passes of 37 and 19 samples, and checks the flags of every output and
// every sample against the reference.
inline void CheckKernelCase(int iType, const KernelCase& row, const std::vector<Setting>& vSettings,
                            const Reference& fnReference, ZeroTick zeroTick, int cOutputs = 1)
{
    bool bAnyConnected = false;
    for (const Source& source : row.vInputs)
        bAnyConnected = bAnyConnected || source.IsConnected();
    for (const bool bLoop : {false, true})
    {
        if (bLoop && !bAnyConnected)
            continue;
        SCOPED_TRACE(bLoop ? "feedback run" : "block run");
        KernelRig rig(iType, row.vInputs, bLoop, cOutputs);
        ASSERT_TRUE(rig.IsValid());
        for (const Setting& setting : vSettings)
            rig.Set(setting);
        for (const int cPass : {37, 19})
        {
            rig.Run(cPass);
            ASSERT_EQ(rig.Module().GetZMode(), bLoop);
            for (int k = 0; k < cOutputs; ++k)
            {
                SCOPED_TRACE("output " + std::to_string(k));
                ASSERT_EQ(rig.Flags(k), row.szFlags);
                const bool bZero = rig.Module().GetOutputPort(k).bZero != 0;
                Instant instant{&row.vInputs, std::vector<float>(row.vInputs.size()), false, k};
                for (int i = 0; i < cPass; ++i)
                {
                    const long n = rig.PassStart() + i;
                    for (size_t j = 0; j < row.vInputs.size(); ++j)
                        instant.vIn[j] = row.vInputs[j].At(n);
                    SCOPED_TRACE("sample " + std::to_string(n));
                    const float fOut = rig.Buffer(k)[i];
                    if (bZero)
                    {
                        ASSERT_EQ(rig.Host(k)[i], 0.0f);
                        instant.bTick = true;
                        if (bLoop && zeroTick == zt_writesZero)
                        {
                            ASSERT_EQ(fOut, 0.0f);
                        }
                        else if (bLoop && zeroTick == zt_writesValue)
                        {
                            ASSERT_TRUE(SameSample(fOut, fnReference(instant)));
                        }
                        else if (n == i)
                        {
                            ASSERT_EQ(fOut, KernelRig::kfUnwritten);
                        }
                        continue;
                    }
                    instant.bTick = bLoop;
                    const float fExpected = fnReference(instant);
                    ASSERT_TRUE(SameSample(fOut, fExpected));
                    ASSERT_TRUE(SameSample(rig.Host(k)[i], fExpected));
                }
            }
        }
    }
}

// A table of rows sharing settings and reference; each row is traced by its
// index.
inline void CheckKernelTable(int iType, const std::vector<KernelCase>& vRows,
                             const std::vector<Setting>& vSettings, const Reference& fnReference,
                             ZeroTick zeroTick, int cOutputs = 1)
{
    for (size_t r = 0; r < vRows.size(); ++r)
    {
        SCOPED_TRACE("row " + std::to_string(r));
        CheckKernelCase(iType, vRows[r], vSettings, fnReference, zeroTick, cOutputs);
    }
}
