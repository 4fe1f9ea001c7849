// An effect that also takes MIDI: a host's MIDI event is checked, its channel
// and data bytes masked, and handed to the handler of its kind. Program
// changes and system messages reach no handler here.
#pragma once

#include "Velto/audiounit/layer/AUEffectBase.h"

class AUMIDIBase
{
public:
    virtual ~AUMIDIBase() = default;

    // Status bytes below 0x80 are refused; channel messages go to the handlers.
    OSStatus MIDIEvent(uint32_t uStatus, uint32_t uData1, uint32_t uData2, uint32_t uOffsetSampleFrame);

    virtual void HandleNoteOn(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset) {}
    virtual void HandleNoteOff(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset) {}
    virtual void HandleControlChange(uint8_t uChannel, uint8_t uController, uint8_t uValue, uint32_t uOffset) {}
    virtual void HandlePitchWheel(uint8_t uChannel, uint8_t uLsb, uint8_t uMsb, uint32_t uOffset) {}
    virtual void HandleChannelPressure(uint8_t uChannel, uint8_t uValue, uint32_t uOffset) {}
    virtual void HandlePolyPressure(uint8_t uChannel, uint8_t uNote, uint8_t uValue, uint32_t uOffset) {}
};

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase
{
public:
    explicit AUMIDIEffectBase(ComponentInstance instance) : AUEffectBase(instance) {}

    OSStatus ComponentEntryDispatch(const ComponentParameters& params) override;
};
