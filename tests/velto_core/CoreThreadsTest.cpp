// The product's core processing audio, with MIDI controllers and program
// changes, while one thread automates every parameter and another changes
// programs and saves and restores the state, as hosts do. Run under
// ThreadSanitizer it must report nothing.
#include "qel/core/CoreFixture.h"

#include "Velto/process/ParameterIndex.h"

#include <atomic>
#include <cmath>
#include <thread>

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
