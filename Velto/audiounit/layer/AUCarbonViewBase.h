// A unit's custom view: the host opens it, hands it the unit and a pane of
// its window to build its interface on, and may register a listener for the
// view's events (a control grabbed or let go).
#pragma once

#include "Velto/audiounit/layer/AUComponent.h"

// The host's area for the view: a native window to embed in (0 for none, the
// view then shows as a window of its own) and its size, which the view sets
// through SizeControl. The host learns of a new size through pfnSized.
struct HostPane
{
    uintptr_t uNativeWindow;
    int32_t iWidth;
    int32_t iHeight;
    void (*pfnSized)(HostPane* pPane, void* pUserData);
    void* pUserData;
};

void SizeControl(HostPane* pPane, int32_t iWidth, int32_t iHeight);

class AUCarbonViewBase : public ComponentBase
{
public:
    AUCarbonViewBase(ComponentInstance instance, float fNotificationInterval);

    OSStatus ComponentEntryDispatch(const ComponentParameters& params) override;

    // Builds the interface on the pane at (x, y).
    virtual OSStatus CreateUI(float fX, float fY) { return kAUNoErr; }

    ComponentInstance GetEditAudioUnit() const { return m_editAudioUnit; }
    HostPane* GetCarbonPane() const { return m_pCarbonPane; }
    float GetNotificationInterval() const { return m_fNotificationInterval; }

    // Sends an event to the host's view listener, when it registered one.
    void TellListener(const AudioUnitParameter& parameter, int32_t iEvent, const void* pEventData);

protected:
    ComponentInstance m_editAudioUnit = nullptr;
    HostPane* m_pCarbonPane = nullptr;

private:
    float m_fNotificationInterval;
    AUViewEventListenerProc m_pfnEventListener = nullptr;
    void* m_pEventListenerUserData = nullptr;
};
