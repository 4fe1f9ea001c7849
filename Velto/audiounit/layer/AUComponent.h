// Components: a host opens an instance through a component's entry function
// and then reaches it with packed calls (a selector and argument words). The
// component keeps its object as the instance's storage. Also the host side:
// functions that pack each call and go through the instance's entry function.
#pragma once

#include "Velto/audiounit/layer/AUTypes.h"

#include <cstdint>
#include <new>

struct ComponentParameters;
typedef OSStatus (*ComponentEntryProc)(ComponentParameters* pParams, void* pStorage);

// What the host holds for an open instance.
struct ComponentInstanceRecord
{
    ComponentEntryProc pfnEntry;
    void* pStorage;
    ComponentDescription description;  // what the host opened it as
};
typedef ComponentInstanceRecord* ComponentInstance;

constexpr int kcComponentArguments = 8;

// One call: the selector and its arguments, each widened to a pointer-sized
// word (pointers, integers; floats travel by pointer).
struct ComponentParameters
{
    int16_t iWhat;
    int16_t cArguments;
    intptr_t rgArguments[kcComponentArguments];
};

void SetComponentInstanceStorage(ComponentInstance instance, void* pStorage);
void* GetComponentInstanceStorage(ComponentInstance instance);

// The object behind an open instance.
class ComponentBase
{
public:
    explicit ComponentBase(ComponentInstance instance) : m_instance(instance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Runs once the object is fully built, before the host's first call.
    virtual void PostConstructor() {}
    virtual OSStatus ComponentEntryDispatch(const ComponentParameters& params) = 0;
    virtual int32_t Version() { return 0; }

    ComponentInstance GetComponentInstance() const { return m_instance; }
    const ComponentDescription& GetComponentDescription() const { return m_instance->description; }

private:
    ComponentInstance m_instance;
};

// Turns what a call throws into its result: out of memory -108, a thrown
// 16- or 32-bit integer that value, anything else -1.
template <typename Call>
OSStatus CallCatchingExceptions(Call call) noexcept
{
    try
    {
        return call();
    }
    catch (const std::bad_alloc&)
    {
        return kAUErrOutOfMemory;
    }
    catch (int32_t iResult)
    {
        return iResult;
    }
    catch (int16_t iResult)
    {
        return iResult;
    }
    catch (...)
    {
        return kAUErrUnknownFailure;
    }
}

// The entry function of a component whose objects are of class T: open builds
// one for the instance and keeps it as the storage, close deletes it, every
// other selector goes to the object's dispatch.
template <class T>
struct ComponentEntryPoint
{
    static OSStatus Dispatch(ComponentParameters* pParams, void* pStorage) noexcept
    {
        return CallCatchingExceptions([&]() -> OSStatus {
            if (pParams == nullptr)
                return kAUErrNullArgument;
            if (pParams->iWhat == kAUSelectOpen)
            {
                auto instance = reinterpret_cast<ComponentInstance>(pParams->rgArguments[0]);
                if (instance == nullptr)
                    return kAUErrNullArgument;
                T* pObject = new T(instance);
                try
                {
                    pObject->PostConstructor();
                }
                catch (...)
                {
                    delete pObject;
                    throw;
                }
                SetComponentInstanceStorage(instance, static_cast<ComponentBase*>(pObject));
                return kAUNoErr;
            }
            auto* pObject = static_cast<ComponentBase*>(pStorage);
            if (pObject == nullptr)
                return kAUErrNullArgument;
            if (pParams->iWhat == kAUSelectClose)
            {
                ComponentInstance instance = pObject->GetComponentInstance();
                delete pObject;
                SetComponentInstanceStorage(instance, nullptr);
                return kAUNoErr;
            }
            if (pParams->iWhat == kAUSelectVersion)
            {
                auto* piVersion = reinterpret_cast<int32_t*>(pParams->rgArguments[0]);
                if (pParams->cArguments < 1 || piVersion == nullptr)
                    return kAUErrNullArgument;
                *piVersion = pObject->Version();
                return kAUNoErr;
            }
            return pObject->ComponentEntryDispatch(*pParams);
        });
    }
};

// Host side. OpenComponent makes an instance record and opens it; the record
// is freed by CloseComponent (or at once when opening fails).
OSStatus OpenComponent(ComponentEntryProc pfnEntry, const ComponentDescription& description,
                       ComponentInstance* pInstance);
OSStatus CloseComponent(ComponentInstance instance);
OSStatus GetComponentVersion(ComponentInstance instance, int32_t* piVersion);

OSStatus AudioUnitInitialize(ComponentInstance unit);
OSStatus AudioUnitUninitialize(ComponentInstance unit);
OSStatus AudioUnitReset(ComponentInstance unit, uint32_t uScope, uint32_t uElement);
OSStatus AudioUnitGetPropertyInfo(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                                  uint32_t* pcbData, bool* pbWritable);
OSStatus AudioUnitGetProperty(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                              void* pData, uint32_t* pcbData);
OSStatus AudioUnitSetProperty(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                              const void* pData, uint32_t cbData);
OSStatus AudioUnitGetParameter(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                               float* pfValue);
OSStatus AudioUnitSetParameter(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                               float fValue, uint32_t uFrameOffset);
OSStatus AudioUnitRender(ComponentInstance unit, uint32_t* puActionFlags, const AudioTimeStamp* pTimeStamp,
                         uint32_t uOutputBus, uint32_t cFrames, AudioBufferList* pData);
OSStatus MusicDeviceMIDIEvent(ComponentInstance unit, uint32_t uStatus, uint32_t uData1, uint32_t uData2,
                              uint32_t uOffsetSampleFrame);

struct HostPane;
OSStatus AUViewCreate(ComponentInstance view, ComponentInstance unit, HostPane* pPane, float fX, float fY);
OSStatus AUViewSetEventListener(ComponentInstance view, AUViewEventListenerProc pfnListener, void* pUserData);
