// The product's core processing audio, with MIDI controllers and program
// changes, while one thread automates every parameter and another changes
// programs and saves and restores the state, as hosts do; a value set by
// another thread during a program change; blocks played while another
// thread's change is midway. Run under ThreadSanitizer it must report
// nothing.
#include "qel/core/CoreFixture.h"

#include "Velto/process/ParameterIndex.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST_F(CoreFixture, AudioRunsWhileOtherThreadsAutomateAndChangePrograms)
{
    auto pCore = MakeCore();
    ASSERT_EQ(kcParameters, static_cast<int>(pCore->getParameters().size()));
    pCore->prepareToPlay(48000.0, 128);
    const int kcBlocks = 300;
    std::atomic<bool> bAudioDone{false};
    std::atomic<int> cNonFinite{0};

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 128);
        for (int iBlock = 0; iBlock < kcBlocks; ++iBlock)
        {
            for (int iChannel = 0; iChannel < 2; ++iChannel)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample(iChannel, i, 0.3f * std::sin(0.05f * static_cast<float>(iBlock * 128 + i)));
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1 + iBlock % 8, iBlock % 128), 0);
            if (iBlock % 50 == 25)
                midi.addEvent(juce::MidiMessage::programChange(1, iBlock % 24), 64);
            Process(*pCore, buffer, midi);
            for (int iChannel = 0; iChannel < 2; ++iChannel)
                for (int i = 0; i < 128; ++i)
                    if (!std::isfinite(buffer.getSample(iChannel, i)))
                        ++cNonFinite;
        }
        bAudioDone = true;
    });
    std::thread automation([&] {
        for (int iRound = 0; !bAudioDone; ++iRound)
            for (int i = 0; i < kcParameters; ++i)
            {
                auto* pParameter = pCore->getParameters()[i];
                pParameter->beginChangeGesture();
                pParameter->setValueNotifyingHost(static_cast<float>((iRound * 7 + i) % 11) / 10.0f);
                pParameter->endChangeGesture();
            }
    });
    // This thread plays the host's message thread.
    juce::MemoryBlock state;
    for (int iRound = 0; !bAudioDone; ++iRound)
    {
        pCore->setCurrentProgram(iRound % 24);
        pCore->GetParameterController(iRound % kcParameters);
        if (iRound % 5 == 0)
        {
            pCore->getStateInformation(state);
            pCore->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        }
    }
    audio.join();
    automation.join();
    EXPECT_EQ(0, cNonFinite.load());
    EXPECT_TRUE(s_vShown.empty());
}

namespace
{
// A host whose automation thread sets one parameter while the plug-in tells
// it of the first value of a program change: from a thread of its own, waited
// for inside the notification (bOwnThread), or on the notifying thread itself.
class CInterleavingHost : public juce::AudioProcessorListener
{
public:
    CInterleavingHost(CQELCore& core, int iIndex, float fValue, bool bOwnThread)
        : m_Core(core), m_iIndex(iIndex), m_fValue(fValue), m_bOwnThread(bOwnThread)
    {
    }
    void Arm() { m_bArmed = true; }
    bool HasSet() const { return m_bSet; }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        if (!m_bArmed)
            return;
        m_bArmed = false;
        auto set = [this] { m_Core.getParameters()[m_iIndex]->setValue(m_fValue); };
        if (m_bOwnThread)
            std::thread(set).join();
        else
            set();
        m_bSet = true;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    CQELCore& m_Core;
    int m_iIndex;
    float m_fValue;
    bool m_bOwnThread;
    bool m_bArmed = false;
    bool m_bSet = false;
};

// How program 0 is chosen: by the host between blocks, by MIDI in a block, or
// by stepping back from program 1 between blocks.
enum class Choice
{
    host,
    midi,
    previous
};

struct InterleavedSet
{
    const char* szWhat;
    int iIndex;
    float fValue;
    Choice choice;
};

// Program 4 (or 1) plays, then program 0 is chosen while the host sets a
// parameter; the left and right output from the change on, and the value the
// parameter shows.
struct Played
{
    std::vector<float> vOutput;
    float fShown = 0.0f;
    bool bSet = false;
};

Played PlayInterleaved(std::unique_ptr<CQELCore> pCore, const InterleavedSet& set, bool bOwnThread)
{
    const int kcFrames = 256;
    std::srand(1);
    CQELCore& core = *pCore;
    core.setCurrentProgram(set.choice == Choice::previous ? 1 : 4);
    core.prepareToPlay(48000.0, kcFrames);
    CInterleavingHost host(core, set.iIndex, set.fValue, bOwnThread);
    core.addListener(&host);
    juce::AudioBuffer<float> buffer(2, kcFrames);
    juce::MidiBuffer midi;
    Played played;
    for (int iBlock = 0; iBlock < 400; ++iBlock)
    {
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            for (int i = 0; i < kcFrames; ++i)
                buffer.setSample(iChannel, i,
                                 0.4f * std::sin(0.013f * static_cast<float>(iBlock * kcFrames + i + 50 * iChannel)));
        midi.clear();
        if (iBlock == 40)
        {
            host.Arm();
            if (set.choice == Choice::midi)
                midi.addEvent(juce::MidiMessage::programChange(1, 0), 0);
            else if (set.choice == Choice::host)
                core.setCurrentProgram(0);
            else
                core.PreviousProgram();
        }
        {
            const juce::ScopedLock lock(core.getCallbackLock());
            core.processBlock(buffer, midi);
        }
        if (iBlock >= 40)
            for (int iChannel = 0; iChannel < 2; ++iChannel)
                played.vOutput.insert(played.vOutput.end(), buffer.getReadPointer(iChannel),
                                      buffer.getReadPointer(iChannel) + kcFrames);
    }
    core.removeListener(&host);
    played.fShown = core.getParameters()[set.iIndex]->getValue();
    played.bSet = host.HasSet();
    return played;
}
} // namespace

// A parameter the host sets from another thread while a program change (by the
// host, by MIDI or by stepping) tells it of the program's values is set after
// the program: it shows the value set
// and sounds, to the bit, as when set on the notifying thread; a line's mode
// so set wires the line as that mode alone.
TEST_F(CoreFixture, ParameterSetDuringAProgramChangeShowsAndSoundsAsSet)
{
    const int iTime = LineParameterIndex(0, lp_time);
    const int iMode = LineParameterIndex(0, lp_mode);
    const InterleavedSet krgSets[] = {
        {"time, host", iTime, 0.9f, Choice::host},       {"time, MIDI", iTime, 0.9f, Choice::midi},
        {"time, previous", iTime, 0.9f, Choice::previous}, {"mode 1, host", iMode, 0.5f, Choice::host},
        {"mode 1, MIDI", iMode, 0.5f, Choice::midi},     {"mode 2, host", iMode, 1.0f, Choice::host},
        {"mode 2, MIDI", iMode, 1.0f, Choice::midi},     {"mode 2, previous", iMode, 1.0f, Choice::previous},
    };
    for (const InterleavedSet& set : krgSets)
    {
        const Played reference = PlayInterleaved(MakeCore(), set, false);
        const Played interleaved = PlayInterleaved(MakeCore(), set, true);
        ASSERT_TRUE(reference.bSet && interleaved.bSet) << set.szWhat;
        EXPECT_FLOAT_EQ(set.fValue, reference.fShown) << set.szWhat;
        EXPECT_FLOAT_EQ(set.fValue, interleaved.fShown) << set.szWhat;
        ASSERT_EQ(reference.vOutput.size(), interleaved.vOutput.size());
        size_t cDiffering = 0;
        for (size_t i = 0; i < reference.vOutput.size(); ++i)
            if (std::memcmp(&reference.vOutput[i], &interleaved.vOutput[i], sizeof(float)) != 0)
                ++cDiffering;
        EXPECT_EQ(0u, cDiffering) << set.szWhat;
    }
}

namespace
{
// A core whose next program change stops while it holds the program store and
// the parameters, until released: a host thread's change caught midway.
class CStallingCore : public CQELCore
{
public:
    void SetParametersNotifyingHost(const float* prgValues, int cValues) override
    {
        if (m_bStallNext.exchange(false))
        {
            m_Stalled.set_value();
            m_Released.wait();
        }
        CQELCore::SetParametersNotifyingHost(prgValues, cValues);
    }

    std::atomic<bool> m_bStallNext{false};
    std::promise<void> m_Stalled;
    std::promise<void> m_Release;
    std::shared_future<void> m_Released{m_Release.get_future().share()};
};
} // namespace

// While another thread's program change holds the store and the parameters,
// a block with the host's automation and a MIDI program change returns at
// once; the automation lands after that change and the MIDI change, kept,
// at the next block after it.
TEST_F(CoreFixture, BlocksDoNotWaitForAnotherThreadsProgramChange)
{
    CStallingCore core;
    core.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    Process(core, buffer, midi);

    const int iTime = LineParameterIndex(0, lp_time);
    core.m_bStallNext = true;
    std::thread host([&] { core.setCurrentProgram(3); });
    core.m_Stalled.get_future().wait();
    std::once_flag released;
    const auto release = [&] { std::call_once(released, [&] { core.m_Release.set_value(); }); };
    std::thread watchdog([&] {
        if (core.m_Released.wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
            release();
    });

    const auto start = std::chrono::steady_clock::now();
    core.getParameters()[iTime]->setValue(0.9f);
    midi.addEvent(juce::MidiMessage::programChange(1, 7), 0);
    Process(core, buffer, midi);
    const auto msElapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    release();
    host.join();
    watchdog.join();
    EXPECT_LT(msElapsed, 1000);
    EXPECT_EQ(3, core.getCurrentProgram());
    EXPECT_FLOAT_EQ(0.9f, core.getParameters()[iTime]->getValue());

    midi.clear();
    Process(core, buffer, midi);
    EXPECT_EQ(7, core.getCurrentProgram());
    EXPECT_NE(0.9f, core.getParameters()[iTime]->getValue());
}
