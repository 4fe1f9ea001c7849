// The product's plug-in core allocates nothing in a block, from the very
// first after preparation on, whatever MIDI arrives. This program counts the
// allocations of every thread through the replaced allocation functions, so
// it runs on its own.
#include "qel/core/CoreFixture.h"

#include "Velto/process/GraphKeys.h"
#include "kab/flow/CChain.h"
#include "support/AllocationWatch.h"
#include "support/HalfCounter.h"

namespace
{
const int kcBlock = 256;

class AllocationFixture : public CoreFixture
{
protected:
    AllocationFixture() : m_pCore(MakeCore()), m_Buffer(2, kcBlock)
    {
        m_pCore->prepareToPlay(48000.0, kcBlock);
    }

    // Allocations of every thread during one block of silence with this MIDI.
    int CountedBlock(juce::MidiBuffer& midi)
    {
        m_Buffer.clear();
        AllocationWatch::StartCounting();
        Process(*m_pCore, m_Buffer, midi);
        return AllocationWatch::StopCounting();
    }

    std::unique_ptr<CQELCore> m_pCore;
    juce::AudioBuffer<float> m_Buffer;
};
}

// The four meters' results modules take their size in the first pass.
TEST_F(AllocationFixture, FirstBlocksAllocateNothing)
{
    const int krgMeters[][2] = {{ct_pre, gk_inMeterLeft}, {ct_pre, gk_inMeterRight},
                                {ct_post, gk_outMeterLeft}, {ct_post, gk_outMeterRight}};
    CHalfCounter rgCounters[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_pCore->SetResultsCallback(krgMeters[i][0], krgMeters[i][1], &rgCounters[i])) << i;
    juce::MidiBuffer midi;
    for (int iBlock = 0; iBlock < 4; ++iBlock)
        EXPECT_EQ(CountedBlock(midi), 0) << iBlock;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rgCounters[i].m_cHalves, 4) << i;
        EXPECT_EQ(rgCounters[i].m_cLastCount, kcBlock) << i;
        m_pCore->SetResultsCallback(krgMeters[i][0], krgMeters[i][1], nullptr);
    }
}

// With the pedal down every note-off is held until it is released; the same
// notes ended over and over, and every note there is, are held without
// growing anything.
TEST_F(AllocationFixture, NoteOffsHeldByThePedalAllocateNothing)
{
    juce::MidiBuffer pedalDown;
    pedalDown.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    juce::MidiBuffer repeated;
    for (int i = 0; i < 1000; ++i)
    {
        repeated.addEvent(juce::MidiMessage::noteOn(1, 60 + i % 4, static_cast<juce::uint8>(100)), i % kcBlock);
        repeated.addEvent(juce::MidiMessage::noteOff(1, 60 + i % 4), i % kcBlock);
    }
    juce::MidiBuffer everyNote;
    for (int iNote = 0; iNote < 128; ++iNote)
        for (int iRepeat = 0; iRepeat < 3; ++iRepeat)
            everyNote.addEvent(juce::MidiMessage::noteOff(1, iNote), iRepeat);
    juce::MidiBuffer pedalUp;
    pedalUp.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 0);

    EXPECT_EQ(CountedBlock(pedalDown), 0);
    for (int iBlock = 0; iBlock < 3; ++iBlock)
    {
        juce::MidiBuffer block = repeated;
        EXPECT_EQ(CountedBlock(block), 0) << iBlock;
    }
    EXPECT_EQ(CountedBlock(everyNote), 0);
    EXPECT_EQ(CountedBlock(pedalUp), 0);
}
