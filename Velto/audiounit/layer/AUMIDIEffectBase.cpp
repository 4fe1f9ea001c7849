/*
 * Routes MIDI for effect units. The component dispatch takes the MIDI-event selector and passes
 * its four words to MIDIEvent. MIDIEvent splits the status byte into kind and channel and calls
 * the matching handler. Other selectors go on to the effect's dispatch.
 */
#include "Velto/audiounit/layer/AUMIDIEffectBase.h"

OSStatus AUMIDIBase::MIDIEvent(uint32_t uStatus, uint32_t uData1, uint32_t uData2, uint32_t uOffsetSampleFrame)
{
    // Only status bytes 0x80 to 0xFF pass; for example, 0x93 is a note-on on channel 3.
    if (uStatus < 0x80 || uStatus > 0xFF)
        return kAUErrInvalidPropertyValue;
    const auto uChannel = static_cast<uint8_t>(uStatus & 0x0F);
    // Data bytes keep their low seven bits, so 0xC8 becomes 0x48.
    const auto uByte1 = static_cast<uint8_t>(uData1 & 0x7F);
    const auto uByte2 = static_cast<uint8_t>(uData2 & 0x7F);
    switch (uStatus & 0xF0)
    {
    case 0x80:
        HandleNoteOff(uChannel, uByte1, uByte2, uOffsetSampleFrame);
        break;
    case 0x90:
        HandleNoteOn(uChannel, uByte1, uByte2, uOffsetSampleFrame);
        break;
    case 0xA0:
        HandlePolyPressure(uChannel, uByte1, uByte2, uOffsetSampleFrame);
        break;
    case 0xB0:
        HandleControlChange(uChannel, uByte1, uByte2, uOffsetSampleFrame);
        break;
    case 0xD0:
        HandleChannelPressure(uChannel, uByte1, uOffsetSampleFrame);
        break;
    case 0xE0:
        HandlePitchWheel(uChannel, uByte1, uByte2, uOffsetSampleFrame);
        break;
    default:
        // Program change (0xC0) and system messages (0xF0).
        break;
    }
    return kAUNoErr;
}

OSStatus AUMIDIEffectBase::ComponentEntryDispatch(const ComponentParameters& params)
{
    if (params.iWhat != kAUSelectMIDIEvent)
        return AUEffectBase::ComponentEntryDispatch(params);
    if (params.cArguments < 4)
        return kAUErrBadArgumentCount;
    // Each argument word is narrowed to 32 bits, and the fourth word carries the frame offset.
    return MIDIEvent(static_cast<uint32_t>(params.rgArguments[0]), static_cast<uint32_t>(params.rgArguments[1]),
                     static_cast<uint32_t>(params.rgArguments[2]), static_cast<uint32_t>(params.rgArguments[3]));
}
