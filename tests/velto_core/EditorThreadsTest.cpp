// The product's core with its real editor opening and closing on the message
// thread while the audio thread plays blocks that each change the program
// from MIDI, as when a user opens the editor during playback. Building the
// editor locks the program store inside JUCE's editor lock, and a program
// change reaches the editor with every parameter it sets while the store is
// locked: neither may wait for the other. A deadlock ends the program through
// the watchdog instead of hanging it; under ThreadSanitizer it must report
// nothing.
#include "CQELEditor.h"
#include "qel/core/CoreFixture.h"
#include "qel/editor/EditorIds.h"
#include "support/Watchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

TEST_F(CoreFixture, EditorOpensAndClosesWhileMidiChangesPrograms)
{
    auto pCore = MakeCore();
    const int kcBlock = 32;
    const int kcChangesPerBlock = 8;
    pCore->prepareToPlay(48000.0, kcBlock);
    const CWatchdog watchdog(std::chrono::seconds(240), "opening and closing the editor during playback");
    std::atomic<bool> bStop{false};
    std::atomic<int> cBlocks{0};

    std::thread audio([&] {
        // Short blocks, each with a run of program changes: the program store
        // is locked for most of the time.
        juce::AudioBuffer<float> buffer(2, kcBlock);
        for (int iBlock = 0; !bStop; ++iBlock)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            for (int iChange = 0; iChange < kcChangesPerBlock; ++iChange)
                midi.addEvent(juce::MidiMessage::programChange(1, (iBlock + iChange) % 24), iChange);
            Process(*pCore, buffer, midi);
            ++cBlocks;
        }
    });

    // This thread is the host's message thread. Half the editors are released
    // before they are deleted, as the standalone window and the Audio Unit
    // view do; the others are only deleted, as JUCE's plug-in wrappers do.
    const int kcOpenings = 40;
    int cOpened = 0;
    for (int iOpening = 0; iOpening < kcOpenings; ++iOpening)
    {
        auto* pEditor = dynamic_cast<CQELEditor*>(pCore->createEditorIfNeeded());
        if (pEditor == nullptr)
            break;
        ++cOpened;
        // A few blocks post into the open editor, and its timer performs
        // what they posted.
        const int cUntil = cBlocks + 3;
        while (cBlocks < cUntil)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        if (iOpening % 2 == 0)
            pCore->ReleaseEditor(pEditor);
        delete pEditor;
        EXPECT_EQ(nullptr, pCore->getActiveEditor());
        pCore->BeginEditorUse();
        EXPECT_EQ(nullptr, pCore->GetAttachedEditor());
        pCore->EndEditorUse();
    }
    bStop = true;
    audio.join();
    EXPECT_EQ(kcOpenings, cOpened);
    EXPECT_GE(cBlocks.load(), 3 * kcOpenings);
    EXPECT_TRUE(s_vShown.empty());
}

// The open editor's DSP-load meter reads the engine's load on the message
// thread while the audio thread measures it, with no lock between them.
TEST_F(CoreFixture, LoadMeterPaintsWhileAudioPlays)
{
    auto pCore = MakeCore();
    const int kcBlock = 64;
    pCore->prepareToPlay(48000.0, kcBlock);
    const CWatchdog watchdog(std::chrono::seconds(240), "painting the load meter during playback");
    const std::unique_ptr<juce::AudioProcessorEditor> pEditor(pCore->createEditorIfNeeded());
    auto* pBase = dynamic_cast<CQELEditorBase*>(pEditor.get());
    ASSERT_NE(nullptr, pBase);
    juce::Component* pMeter = pBase->GetWidgetManager().FindWidget(EditorIds::kiWidgetCPUMeter);
    ASSERT_NE(nullptr, pMeter);
    std::atomic<bool> bStop{false};
    std::atomic<int> cBlocks{0};

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, kcBlock);
        juce::MidiBuffer midi;
        while (!bStop)
        {
            buffer.clear();
            Process(*pCore, buffer, midi);
            ++cBlocks;
        }
    });

    // Every paint reads the load; the audio thread keeps measuring between
    // paints.
    const int kcPaints = 200;
    juce::Image image(juce::Image::ARGB, pMeter->getWidth(), pMeter->getHeight(), true);
    for (int iPaint = 0; iPaint < kcPaints; ++iPaint)
    {
        const int cUntil = cBlocks + 1;
        while (cBlocks < cUntil)
            std::this_thread::yield();
        juce::Graphics g(image);
        pMeter->paintEntireComponent(g, false);
    }
    bStop = true;
    audio.join();
    EXPECT_GE(cBlocks.load(), kcPaints);
    const float fLoad = pCore->GetDSPLoad();
    EXPECT_TRUE(fLoad > 0.0f && fLoad < 1000.0f) << fLoad;
    // The meter drew its background at least.
    EXPECT_NE(juce::Colours::transparentBlack, image.getPixelAt(0, 0));
}
