/*
 * Handles a view component's share of the host's calls. The view-create call stores the unit and
 * pane and then builds the interface through CreateUI. The listener call stores the host's event
 * listener, which TellListener calls with the unit being edited. SizeControl records a new pane
 * size and tells the host.
 */
#include "Velto/audiounit/layer/AUCarbonViewBase.h"

void SizeControl(HostPane* pPane, int32_t iWidth, int32_t iHeight)
{
    if (pPane == nullptr)
        return;
    pPane->iWidth = iWidth;
    pPane->iHeight = iHeight;
    // The size is stored before the callback so the host reads the new width and height from the
    // pane.
    if (pPane->pfnSized != nullptr)
        pPane->pfnSized(pPane, pPane->pUserData);
}

AUCarbonViewBase::AUCarbonViewBase(ComponentInstance instance, float fNotificationInterval)
    : ComponentBase(instance), m_fNotificationInterval(fNotificationInterval)
{
}

OSStatus AUCarbonViewBase::ComponentEntryDispatch(const ComponentParameters& params)
{
    switch (params.iWhat)
    {
    case kAUSelectViewCreate: {
        if (params.cArguments < 4)
            return kAUErrBadArgumentCount;
        auto unit = reinterpret_cast<ComponentInstance>(params.rgArguments[0]);
        auto* pPane = reinterpret_cast<HostPane*>(params.rgArguments[1]);
        // The position floats arrive by pointer, because every argument travels as a pointer-sized
        // word.
        const auto* pfX = reinterpret_cast<const float*>(params.rgArguments[2]);
        const auto* pfY = reinterpret_cast<const float*>(params.rgArguments[3]);
        if (unit == nullptr || pPane == nullptr || pfX == nullptr || pfY == nullptr)
            return kAUErrNullArgument;
        // These are stored before CreateUI runs, so the interface can reach them through
        // GetEditAudioUnit and GetCarbonPane.
        m_editAudioUnit = unit;
        m_pCarbonPane = pPane;
        return CreateUI(*pfX, *pfY);
    }
    case kAUSelectViewSetEventListener:
        if (params.cArguments < 2)
            return kAUErrBadArgumentCount;
        // A null listener is accepted, and TellListener then does nothing.
        m_pfnEventListener = reinterpret_cast<AUViewEventListenerProc>(params.rgArguments[0]);
        m_pEventListenerUserData = reinterpret_cast<void*>(params.rgArguments[1]);
        return kAUNoErr;
    default:
        return kAUErrUnknownSelector;
    }
}

void AUCarbonViewBase::TellListener(const AudioUnitParameter& parameter, int32_t iEvent, const void* pEventData)
{
    if (m_pfnEventListener != nullptr)
        m_pfnEventListener(m_pEventListenerUserData, m_editAudioUnit, &parameter, iEvent, pEventData);
}
