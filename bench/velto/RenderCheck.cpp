// Renders the plug-in core's output over a fixed script and prints one
// fingerprint per section: every factory program after a program change from
// the host, program changes by MIDI inside blocks of several lengths, the
// time and feedback knobs moving, a state chunk loaded, a reset, a new sample
// rate. Speed work must keep the output bit-identical: two builds that render
// alike print the same lines (scripts/compare-render.sh runs two of them and
// compares). Given a file name, the program also writes the raw output there.
#include "CoreSetup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
using EffectSetup::kcInput;

// The block lengths a section cycles through, the host's odd ones among them.
const int krgcBlocks[] = {64, 256, 1000, 37, 512, 128};

class CRender
{
public:
    CRender(CQELCore& core, std::FILE* pRaw) : m_Core(core), m_pRaw(pRaw), m_PlayHead(true)
    {
        m_vLeft = EffectSetup::Input(0);
        m_vRight = EffectSetup::Input(1);
        m_Core.setPlayHead(&m_PlayHead);
    }

    // cFrames of audio in blocks of the cycle's lengths; fnBeforeBlock runs
    // before each block with its index and its MIDI buffer.
    template <typename F>
    void Run(int cFrames, F fnBeforeBlock)
    {
        for (int iBlock = 0; cFrames > 0; ++iBlock)
        {
            const int cBlock = std::min(cFrames, krgcBlocks[m_iNextBlockLength]);
            m_iNextBlockLength = (m_iNextBlockLength + 1) % static_cast<int>(std::size(krgcBlocks));
            juce::AudioBuffer<float> buffer(2, cBlock);
            for (int i = 0; i < cBlock; ++i)
            {
                buffer.setSample(0, i, m_vLeft[static_cast<size_t>(m_iInput)]);
                buffer.setSample(1, i, m_vRight[static_cast<size_t>(m_iInput)]);
                m_iInput = (m_iInput + 1) % kcInput;
            }
            juce::MidiBuffer midi;
            fnBeforeBlock(iBlock, midi);
            CoreSetup::ProcessBlock(m_Core, buffer, midi);
            m_PlayHead.Advance(cBlock);
            for (int i = 0; i < cBlock; ++i)
                for (int iChannel = 0; iChannel < 2; ++iChannel)
                    Add(buffer.getSample(iChannel, i));
            cFrames -= cBlock;
        }
    }
    void Run(int cFrames)
    {
        Run(cFrames, [](int, juce::MidiBuffer&) {});
    }

    // Prints the fingerprint of the samples since the last section.
    void EndSection(const char* szName)
    {
        std::printf("%-24s %016llx %d\n", szName, static_cast<unsigned long long>(m_uHash), m_cSamples);
        m_uHash = kuOffsetBasis;
        m_cSamples = 0;
    }

private:
    static constexpr uint64_t kuOffsetBasis = 14695981039346656037ull;

    // FNV-1a over the samples' bits.
    void Add(float fSample)
    {
        uint32_t uBits;
        std::memcpy(&uBits, &fSample, sizeof uBits);
        for (int i = 0; i < 4; ++i)
        {
            m_uHash ^= (uBits >> (8 * i)) & 0xffu;
            m_uHash *= 1099511628211ull;
        }
        ++m_cSamples;
        if (m_pRaw != nullptr)
            std::fwrite(&fSample, sizeof fSample, 1, m_pRaw);
    }

    CQELCore& m_Core;
    std::FILE* m_pRaw;
    CoreSetup::CPlayHead m_PlayHead;
    std::vector<float> m_vLeft;
    std::vector<float> m_vRight;
    int m_iInput = 0;
    int m_iNextBlockLength = 0;
    uint64_t m_uHash = kuOffsetBasis;
    int m_cSamples = 0;
};

const int kcSecond = static_cast<int>(EffectSetup::kfRate);
}

int main(int argc, char** argv)
{
    // The grains draw from the C library's sequence: the same start each run.
    std::srand(1);
    std::FILE* pRaw = argc > 1 ? std::fopen(argv[1], "wb") : nullptr;
    const std::unique_ptr<CQELCore> pCore = CoreSetup::MakeCore();
    if (pCore == nullptr)
    {
        std::fprintf(stderr, "the core could not be built\n");
        return 1;
    }
    CQELCore& core = *pCore;
    core.prepareToPlay(EffectSetup::kfRate, 1024);
    CRender render(core, pRaw);
    render.Run(kcSecond / 2);
    render.EndSection("first-program");

    // Every factory program after a program change from the host.
    for (int iProgram = 0; iProgram < core.getNumPrograms(); ++iProgram)
    {
        core.setCurrentProgram(iProgram);
        render.Run(5 * kcSecond / 4);
        char szName[32];
        std::snprintf(szName, sizeof szName, "program-%02d", iProgram + 1);
        render.EndSection(szName);
    }

    // Program changes by MIDI inside blocks, a few blocks apart.
    const int krgiMidiPrograms[] = {3, 17, 5, 22, 9, 0, 14};
    render.Run(4 * kcSecond, [&](int iBlock, juce::MidiBuffer& midi) {
        if (iBlock % 23 == 5)
            midi.addEvent(juce::MidiMessage::programChange(1, krgiMidiPrograms[(iBlock / 23) % 7]), iBlock % 37);
    });
    render.EndSection("midi-changes");

    // The busy setting with its time and feedback knobs moving every block,
    // and program changes from the host between the blocks.
    core.NewProgram();
    CoreSetup::MakeBusy(core);
    const int iTime = LineParameterIndex(0, lp_time);
    const int iFeedback = LineParameterIndex(1, lp_feedback);
    render.Run(6 * kcSecond, [&](int iBlock, juce::MidiBuffer&) {
        core.getParameters()[iTime]->setValue(0.2f + 0.6f * static_cast<float>(iBlock % 97) / 97.0f);
        core.getParameters()[iFeedback]->setValue(0.3f + 0.5f * static_cast<float>(iBlock % 61) / 61.0f);
        if (iBlock % 131 == 130)
            core.setCurrentProgram((iBlock / 131) % core.getNumPrograms());
    });
    render.EndSection("busy-automation");

    // The busy setting again from its program chunk, then a host's reset.
    // Audio runs between any two resets: resets that wait for the same block
    // make one, and the grains then draw fewer random numbers.
    core.NewProgram();
    CoreSetup::MakeBusy(core);
    render.Run(kcSecond / 4);
    juce::MemoryBlock chunk;
    core.getCurrentProgramStateInformation(chunk);
    core.setCurrentProgram(7);
    render.Run(kcSecond);
    core.setCurrentProgramStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
    render.Run(2 * kcSecond);
    core.reset();
    render.Run(2 * kcSecond);
    render.EndSection("chunk-and-reset");

    // A new rate makes new lines.
    core.prepareToPlay(44100.0, 512);
    render.Run(3 * kcSecond);
    core.setCurrentProgram(2);
    render.Run(2 * kcSecond);
    render.EndSection("new-rate");

    if (pRaw != nullptr)
        std::fclose(pRaw);
    return 0;
}
