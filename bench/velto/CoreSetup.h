// What the programs that drive the whole plug-in core share: a scratch home
// folder for its preferences, a play head, and a core made as a host makes it.
#pragma once

#include "EffectSetup.h"

#include "qel/plugin/CQELCore.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace CoreSetup
{
// The core keeps preferences: a run keeps them in a scratch home folder, which
// goes when the program ends.
struct CScratchHome
{
    // JUCE lists the objects that it deletes when it shuts down in a list made
    // with the first of them. Made before this object, the list outlives it,
    // and shutting JUCE down at its end finds the list still there.
    struct CShutdownList
    {
        struct CFirst : juce::DeletedAtShutdown
        {
        };
        CShutdownList() { delete new CFirst; }
    };

    CScratchHome()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("velto-bench-" + juce::String(getpid()), "");
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~CScratchHome() { folder.deleteRecursively(); }

    CShutdownList shutdownList;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
};

inline CScratchHome& ScratchHome()
{
    static CScratchHome home;
    return home;
}

// A host's transport at 120 beats per minute in 4/4, standing still or
// playing from the start; a playing transport moves on by each block that
// Advance is told of.
class CPlayHead : public juce::AudioPlayHead
{
public:
    explicit CPlayHead(bool bPlaying) : m_bPlaying(bPlaying) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(120.0);
        position.setTimeSignature(TimeSignature{4, 4});
        position.setPpqPosition(m_bPlaying ? m_dPosition : 0.0);
        position.setIsPlaying(m_bPlaying);
        return position;
    }
    void Advance(int cFrames) { m_dPosition += cFrames / static_cast<double>(EffectSetup::kfRate) * 2.0; }

private:
    bool m_bPlaying;
    double m_dPosition = 0.0;
};

// A new core as a host gets it from the plug-in's factory; null when it could
// not be built.
inline std::unique_ptr<CQELCore> MakeCore()
{
    ScratchHome();
    std::unique_ptr<CQELCore> pCore(static_cast<CQELCore*>(createPluginFilter()));
    if (pCore->getParameters().size() != kcParameters)
        return nullptr;
    return pCore;
}

// The busy program of the effect benchmarks, set through the core's host
// parameters.
inline void MakeBusy(CQELCore& core)
{
    EffectSetup::MakeBusy([&](int iIndex, float fDisplay) {
        const int cSteps = core.GetValueCount(iIndex);
        if (cSteps > 1)
            core.getParameters()[iIndex]->setValue(fDisplay / static_cast<float>(cSteps - 1));
        else
            core.setParameterDisplayValue(iIndex, fDisplay);
    });
}

// One host block through the core, as a host calls it: under the callback
// lock.
inline void ProcessBlock(CQELCore& core, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock lock(core.getCallbackLock());
    core.processBlock(buffer, midi);
}
}
