// A pass-through effect on the layer, with two parameters, recording the MIDI
// it is handed; its opening can be made to throw.
#pragma once

#include "Velto/audiounit/layer/AUMIDIEffectBase.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

// A pass-through MIDI effect for tests of the layer: ProcessBufferLists copies each input buffer
// to the matching output buffer and counts calls, and each MIDI handler appends kind, channel,
// data bytes and offset to m_midi. Before opening, a test sets s_throwOnOpen to make the
// constructor throw one of four exception types before any setup; s_pLast is set only when
// construction finishes. Entry hands component calls to ComponentEntryPoint's dispatcher for this
// class. Two indexed parameters keep their values in m_rgfValues by id.
class CTestEffect : public AUMIDIEffectBase
{
public:
    enum class EThrow
    {
        none,
        int16,
        int32,
        outOfMemory,
        other
    };
    // Static, so it outlasts a test; a test that sets it must return it to none.
    static inline EThrow s_throwOnOpen = EThrow::none;
    static inline CTestEffect* s_pLast = nullptr;
    static constexpr ComponentDescription kDescription{0x61756d66, 0x54657374, 0x54657374, 0, 0};

    explicit CTestEffect(ComponentInstance instance) : AUMIDIEffectBase(instance)
    {
        switch (s_throwOnOpen)
        {
        case EThrow::int16:
            throw int16_t(-50);
        case EThrow::int32:
            throw int32_t(-70000);
        case EThrow::outOfMemory:
            throw std::bad_alloc();
        case EThrow::other:
            throw std::runtime_error("no");
        case EThrow::none:
            break;
        }
        Globals()->UseIndexedParameters(2);
        s_pLast = this;
    }

    static OSStatus Entry(ComponentParameters* pParams, void* pStorage)
    {
        return ComponentEntryPoint<CTestEffect>::Dispatch(pParams, pStorage);
    }

    int32_t Version() override { return 0x00020003; }

    OSStatus GetParameter(uint32_t uId, uint32_t, uint32_t, float& fValue) override
    {
        fValue = m_rgfValues[uId];
        return kAUNoErr;
    }

    OSStatus SetParameter(uint32_t uId, uint32_t, uint32_t, float fValue, uint32_t) override
    {
        m_rgfValues[uId] = fValue;
        return kAUNoErr;
    }

    OSStatus ProcessBufferLists(uint32_t&, const AudioBufferList& input, AudioBufferList& output,
                                uint32_t cFrames) override
    {
        ++m_cProcessed;
        // Only buffers present in both lists are copied, each cFrames times its channel count in
        // floats.
        for (uint32_t i = 0; i < input.cBuffers && i < output.cBuffers; ++i)
            std::memcpy(output.rgBuffers[i].pData, input.rgBuffers[i].pData,
                        size_t(cFrames) * input.rgBuffers[i].cChannels * sizeof(float));
        return kAUNoErr;
    }

    void HandleNoteOn(uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) override { Record(0x90, c, d1, d2, o); }
    void HandleNoteOff(uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) override { Record(0x80, c, d1, d2, o); }
    void HandleControlChange(uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) override { Record(0xB0, c, d1, d2, o); }
    void HandlePitchWheel(uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) override { Record(0xE0, c, d1, d2, o); }
    // Channel pressure has one data byte, so 0 fills the data 2 slot.
    void HandleChannelPressure(uint8_t c, uint8_t d1, uint32_t o) override { Record(0xD0, c, d1, 0, o); }
    void HandlePolyPressure(uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) override { Record(0xA0, c, d1, d2, o); }

    // {kind, channel, data 1, data 2, offset}
    std::vector<std::array<uint32_t, 5>> m_midi;
    int m_cProcessed = 0;
    float m_rgfValues[2] = {0.0f, 0.0f};

private:
    // The kind is the status without its channel; the channel travels in its own slot.
    void Record(uint32_t uKind, uint8_t c, uint8_t d1, uint8_t d2, uint32_t o) { m_midi.push_back({uKind, c, d1, d2, o}); }
};
