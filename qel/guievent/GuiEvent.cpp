/*
 * Builds GuiEvent records and reads and writes their payload. Integers go in as four-byte slots
 * through memcpy, so the byte array needs no alignment. The program name is stored as a terminated
 * byte string and the show flag as the first byte. The Create functions allocate with new and hand
 * ownership to the caller.
 */
#include "qel/guievent/GuiEvent.h"

#include <cstring>

bool IsValidGuiEventType(int32_t iKind)
{
    // Relies on the kinds being consecutive from get_redrawOnce to get_resetVUOverload; get_none
    // and anything outside that range are rejected.
    return iKind >= get_redrawOnce && iKind <= get_resetVUOverload;
}

int32_t GetPayloadInt(const GuiEvent& event, int iSlot)
{
    int32_t iValue = 0;
    // The caller keeps iSlot from 0 to 31, the slots that fit in 128 bytes.
    std::memcpy(&iValue, event.rgbPayload + iSlot * sizeof(int32_t), sizeof(iValue));
    return iValue;
}

void SetPayloadInt(GuiEvent& event, int iSlot, int32_t iValue)
{
    std::memcpy(event.rgbPayload + iSlot * sizeof(int32_t), &iValue, sizeof(iValue));
}

GuiEvent* CreateProgramNameEvent(int32_t iWidgetID, const char* szName)
{
    auto* pEvent = new GuiEvent(iWidgetID, get_setProgramName);
    // A null name leaves the payload all zero, which reads back as empty text.
    if (szName == nullptr)
        return pEvent;
    size_t cb = std::strlen(szName);
    // Example: for a 130-byte name, cb starts at 127; if byte 127 is a continuation byte (top bits
    // 10), cb backs up to that character's lead byte, so the copy ends just before the split
    // character.
    if (cb > static_cast<size_t>(kProgramNamePayloadMaxLength))
    {
        cb = kProgramNamePayloadMaxLength;
        // Back up over continuation bytes so no character is cut in half.
        while (cb > 0 && (static_cast<unsigned char>(szName[cb]) & 0xc0) == 0x80)
            --cb;
    }
    std::memcpy(pEvent->rgbPayload, szName, cb);
    // The terminator lands at most at byte 127, inside the payload.
    pEvent->rgbPayload[cb] = 0;
    return pEvent;
}

const char* GetPayloadText(const GuiEvent& event)
{
    return reinterpret_cast<const char*>(event.rgbPayload);
}

GuiEvent* CreateMoveToEvent(int32_t iWidgetID, int32_t iTargetX, int32_t iTargetY)
{
    auto* pEvent = new GuiEvent(iWidgetID, get_moveTo);
    SetPayloadInt(*pEvent, kMoveToTargetX, iTargetX);
    SetPayloadInt(*pEvent, kMoveToTargetY, iTargetY);
    return pEvent;
}

GuiEvent* CreateFlashImageEvent(int32_t iWidgetID, int32_t iImageA, int32_t iImageB, int32_t nSteps)
{
    auto* pEvent = new GuiEvent(iWidgetID, get_flashimage);
    SetPayloadInt(*pEvent, kFlashImageA, iImageA);
    SetPayloadInt(*pEvent, kFlashImageB, iImageB);
    SetPayloadInt(*pEvent, kFlashStepCount, nSteps);
    return pEvent;
}

GuiEvent MakeShowEvent(int32_t iWidgetID, bool bVisible)
{
    GuiEvent event(iWidgetID, get_show);
    event.rgbPayload[0] = bVisible ? 1 : 0;
    return event;
}

GuiEvent* CreateShowEvent(int32_t iWidgetID, bool bVisible)
{
    return new GuiEvent(MakeShowEvent(iWidgetID, bVisible));
}
