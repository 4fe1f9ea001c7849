#pragma once

// A stream rig for the product's modules: the five registered under their
// type ids, host input 0 entering the pre chain at key 1, and each host output
// k recorded by a probe in the post chain at key 100 + k.

#include <vector>

#include "Velto/modules/VeltoModules.h"
#include "support/StreamRig.h"

const int kInletKey = 1;
const int kProbeKey = 100;

class VeltoRig : public StreamRig
{
public:
    explicit VeltoRig(int cOutputs, float fSampleRate = 44100.0f) : StreamRig(1, cOutputs)
    {
        CAudioStream& stream = Stream();
        for (const ModuleTypeFactory& type : kprgVeltoModules)
            stream.RegisterModule(type.iType, type.pfnFactory);
        stream.SetSampleRate(fSampleRate);
        Add<CTestInlet>(tm_inlet, ct_pre, kInletKey);
        MapInput(0, kInletKey);
        for (int k = 0; k < cOutputs; ++k)
        {
            m_vProbes.push_back(Add<CTestProbe>(tm_probe, ct_post, kProbeKey + k));
            MapOutput(k, kProbeKey + k);
        }
    }

    // Records output iOutput of a pre-chain module on probe k.
    void Watch(int k, int iKey, int iOutput = 0) { Stream().Connect(ct_pre, iKey, iOutput, ct_post, kProbeKey + k, 0); }

    const std::vector<float>& Heard(int k) const { return m_vProbes[k]->m_vSamples; }
    const CTestProbe& Probe(int k) const { return *m_vProbes[k]; }

    // Runs the signal through the graph in host blocks of cBlock samples.
    template <class F>
    void Play(int cSamples, F fnSample, int cBlock = 512)
    {
        for (int iStart = 0; iStart < cSamples; iStart += cBlock)
        {
            const int n = cSamples - iStart < cBlock ? cSamples - iStart : cBlock;
            SetInput(0, n, [&](int i) { return fnSample(iStart + i); });
            Run(n);
        }
    }

private:
    std::vector<CTestProbe*> m_vProbes;
};
