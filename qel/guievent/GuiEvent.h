// One visible change posted to the editor, performed later on the message
// thread: the record, its kinds and the layouts of its payload.
#pragma once

#include <cstdint>

enum GuiEventType : int32_t
{
    get_none = 0,
    get_redrawOnce = 1,
    get_redrawRepeat = 2,
    get_moveTo = 3,
    get_setProgramName = 4,
    get_show = 5,
    get_flashimage = 6,
    get_resetVUOverload = 7
};

// Sizes and payload slots of the kinds that carry data.
constexpr int kGuiEventPayloadSize = 128;
constexpr int kProgramNamePayloadMaxLength = kGuiEventPayloadSize - 1;
// get_moveTo: target x, target y, then the start the first step records.
constexpr int kMoveToTargetX = 0, kMoveToTargetY = 1, kMoveToStartX = 2, kMoveToStartY = 3;
constexpr int kMoveToStepCount = 15;
// get_flashimage: image A, image B, and the step on which B replaces A.
constexpr int kFlashImageA = 0, kFlashImageB = 1, kFlashStepCount = 2;

// Allocated with new by its sender; once posted, the queue or the editor owns
// it. Every field starts at zero, the whole payload included.
struct GuiEvent
{
    GuiEvent() = default;
    GuiEvent(int32_t iWidget, GuiEventType kind) : iWidgetID(iWidget), get(kind) {}

    int32_t iWidgetID = 0;
    GuiEventType get = get_none;
    int32_t nStep = 0;
    uint8_t rgbPayload[kGuiEventPayloadSize] = {};
    // The event may wait for the editor's slower deferred rhythm.
    bool bDeferrable = false;
};

bool IsValidGuiEventType(int32_t iKind);

// The payload read and written as 32-bit integers; slot 0 is bytes 0 to 3.
int32_t GetPayloadInt(const GuiEvent& event, int iSlot);
void SetPayloadInt(GuiEvent& event, int iSlot, int32_t iValue);

// A get_setProgramName event: the name as UTF-8, cut at a character boundary
// to at most 127 bytes, always terminated.
GuiEvent* CreateProgramNameEvent(int32_t iWidgetID, const char* szName);
const char* GetPayloadText(const GuiEvent& event);

GuiEvent* CreateMoveToEvent(int32_t iWidgetID, int32_t iTargetX, int32_t iTargetY);
GuiEvent* CreateFlashImageEvent(int32_t iWidgetID, int32_t iImageA, int32_t iImageB, int32_t nSteps);
GuiEvent MakeShowEvent(int32_t iWidgetID, bool bVisible);
GuiEvent* CreateShowEvent(int32_t iWidgetID, bool bVisible);
