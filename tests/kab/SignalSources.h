#pragma once

// Test support for the signal modules: a rig that runs one module under test,
// fed by a signal that plays any function of the sample count under a chosen
// flag (CTestSignal), either by block or inside a feedback loop closed by a
// loop mix (CTestLoopMix), sample by sample.

#include <functional>
#include <vector>

#include "support/StreamRig.h"

// A post-chain graph around one module under test (key kiModule): its input 0
// comes from a signal (key kiSignal), directly or (feedback) through a loop
// mix that also reads the module's output with gain 0, so that the module
// runs sample by sample on the same signal; its output iOutput goes to host
// output 0. Further signals can feed its other inputs.
class ModuleRig
{
public:
    static constexpr int kiSignal = 1;
    static constexpr int kiLoop = 2;
    static constexpr int kiModule = 3;

    explicit ModuleRig(float fRate = 44100.0f) : m_Rig(0, 1)
    {
        m_Rig.Stream().SetSampleRate(fRate);
    }

    // Adds the signal, the loop (when asked) and the module; false when the
    // stream refuses one of them.
    template <class T>
    T* Build(int iType, bool bFeedback, std::function<float(long)> fnInput,
             SignalFlag flag = sf_dynamic, int iOutput = 0)
    {
        CAudioStream& stream = m_Rig.Stream();
        m_pSignal = AddSignal(kiSignal, std::move(fnInput), flag);
        if (m_pSignal == nullptr)
            return nullptr;
        int iSource = kiSignal;
        // The mix is added before the module so that it runs first: the module
        // reads the mix of the same step, the mix reads the module's previous
        // sample.
        if (bFeedback)
        {
            if (m_Rig.Add<CTestLoopMix>(tm_loopMix, ct_post, kiLoop) == nullptr)
                return nullptr;
            iSource = kiLoop;
        }
        T* pModule = m_Rig.Add<T>(iType, ct_post, kiModule);
        if (pModule == nullptr || !stream.Connect(ct_post, iSource, 0, ct_post, kiModule, 0))
            return nullptr;
        if (bFeedback && (!stream.Connect(ct_post, kiSignal, 0, ct_post, kiLoop, 0) ||
                          !stream.Connect(ct_post, kiModule, 0, ct_post, kiLoop, 1)))
            return nullptr;
        m_Rig.MapOutput(0, kiModule, iOutput);
        stream.Start();
        return pModule;
    }

    // A module under test with no signal input of its own.
    template <class T>
    T* BuildSource(int iType, int iOutput = 0)
    {
        T* pModule = m_Rig.Add<T>(iType, ct_post, kiModule);
        if (pModule == nullptr)
            return nullptr;
        m_Rig.MapOutput(0, kiModule, iOutput);
        m_Rig.Stream().Start();
        return pModule;
    }

    CTestSignal* AddSignal(int iKey, std::function<float(long)> fnSample, SignalFlag flag)
    {
        CTestSignal* pSignal = m_Rig.Add<CTestSignal>(tm_signal, ct_post, iKey);
        if (pSignal != nullptr)
        {
            pSignal->m_fnSample = std::move(fnSample);
            pSignal->m_Flag = flag;
        }
        return pSignal;
    }

    // A signal on another input of the module under test.
    CTestSignal* Feed(int iInput, std::function<float(long)> fnSample, SignalFlag flag)
    {
        const int iKey = 10 + iInput;
        CTestSignal* pSignal = AddSignal(iKey, std::move(fnSample), flag);
        if (pSignal == nullptr ||
            !m_Rig.Stream().Connect(ct_post, iKey, 0, ct_post, kiModule, iInput))
            return nullptr;
        return pSignal;
    }

    void Send(int etType, float fValue, int iValue = 0, int iDelta = 0)
    {
        m_Rig.Post({MakeEvent(iDelta, ct_post, kiModule, etType, fValue, iValue)});
    }

    // One engine pass; the host output it produced.
    const std::vector<float>& Run(int cSamples)
    {
        m_Rig.Run(cSamples);
        return m_Rig.Output(0);
    }

    // Several passes of cBlock samples, their outputs joined.
    std::vector<float> RunBlocks(int cPasses, int cBlock)
    {
        std::vector<float> vOut;
        for (int i = 0; i < cPasses; ++i)
        {
            const std::vector<float>& vPass = Run(cBlock);
            vOut.insert(vOut.end(), vPass.begin(), vPass.end());
        }
        return vOut;
    }

    CAudioStream& Stream() { return m_Rig.Stream(); }
    StreamRig& Rig() { return m_Rig; }
    CTestSignal* Signal() { return m_pSignal; }

private:
    StreamRig m_Rig;
    CTestSignal* m_pSignal = nullptr;
};
