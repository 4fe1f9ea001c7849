/*
 * Host-side calls into components. Each public function packs its selector and arguments into a
 * ComponentParameters block through Call. It then hands the block, with the instance's storage, to
 * the instance's entry function. OpenComponent allocates the record before any call and
 * CloseComponent frees it after the close call. The storage accessors let the component keep its
 * object in the record in between.
 */
#include "Velto/audiounit/layer/AUComponent.h"

#include <initializer_list>

void SetComponentInstanceStorage(ComponentInstance instance, void* pStorage)
{
    if (instance != nullptr)
        instance->pStorage = pStorage;
}

void* GetComponentInstanceStorage(ComponentInstance instance)
{
    return instance != nullptr ? instance->pStorage : nullptr;
}

namespace
{
// Returns kAUErrNullArgument for a null instance or entry. Otherwise the arguments fill
// rgArguments in order and cArguments counts them; for example, Reset sends two words, so
// cArguments is 2.
OSStatus Call(ComponentInstance instance, int16_t iWhat, std::initializer_list<intptr_t> arguments)
{
    if (instance == nullptr || instance->pfnEntry == nullptr)
        return kAUErrNullArgument;
    ComponentParameters params{};
    params.iWhat = iWhat;
    for (intptr_t argument : arguments)
        params.rgArguments[params.cArguments++] = argument;
    // At open the storage is still null; the component sets it during that call.
    return instance->pfnEntry(&params, instance->pStorage);
}

template <typename T>
intptr_t Word(T* p)
{
    return reinterpret_cast<intptr_t>(p);
}
}

OSStatus OpenComponent(ComponentEntryProc pfnEntry, const ComponentDescription& description,
                       ComponentInstance* pInstance)
{
    if (pfnEntry == nullptr || pInstance == nullptr)
        return kAUErrNullArgument;
    *pInstance = nullptr;
    // Storage starts null, and the record itself goes as the open call's first argument so the
    // component can keep its object in it.
    auto* pRecord = new (std::nothrow) ComponentInstanceRecord{pfnEntry, nullptr, description};
    if (pRecord == nullptr)
        return kAUErrOutOfMemory;
    OSStatus result = Call(pRecord, kAUSelectOpen, {Word(pRecord)});
    // A failed open leaves *pInstance null and frees the record, so the caller has nothing to
    // close.
    if (result != kAUNoErr)
    {
        delete pRecord;
        return result;
    }
    *pInstance = pRecord;
    return kAUNoErr;
}

OSStatus CloseComponent(ComponentInstance instance)
{
    OSStatus result = Call(instance, kAUSelectClose, {});
    // The record is freed whatever the close call returns, so the instance must not be used
    // afterwards.
    delete instance;
    return result;
}

OSStatus GetComponentVersion(ComponentInstance instance, int32_t* piVersion)
{
    return Call(instance, kAUSelectVersion, {Word(piVersion)});
}

OSStatus AudioUnitInitialize(ComponentInstance unit)
{
    return Call(unit, kAUSelectInitialize, {});
}

OSStatus AudioUnitUninitialize(ComponentInstance unit)
{
    return Call(unit, kAUSelectUninitialize, {});
}

OSStatus AudioUnitReset(ComponentInstance unit, uint32_t uScope, uint32_t uElement)
{
    return Call(unit, kAUSelectReset, {uScope, uElement});
}

OSStatus AudioUnitGetPropertyInfo(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                                  uint32_t* pcbData, bool* pbWritable)
{
    return Call(unit, kAUSelectGetPropertyInfo, {uId, uScope, uElement, Word(pcbData), Word(pbWritable)});
}

OSStatus AudioUnitGetProperty(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                              void* pData, uint32_t* pcbData)
{
    return Call(unit, kAUSelectGetProperty, {uId, uScope, uElement, Word(pData), Word(pcbData)});
}

OSStatus AudioUnitSetProperty(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                              const void* pData, uint32_t cbData)
{
    return Call(unit, kAUSelectSetProperty, {uId, uScope, uElement, Word(pData), cbData});
}

OSStatus AudioUnitGetParameter(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                               float* pfValue)
{
    return Call(unit, kAUSelectGetParameter, {uId, uScope, uElement, Word(pfValue)});
}

OSStatus AudioUnitSetParameter(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                               float fValue, uint32_t uFrameOffset)
{
    // The value travels as the address of this parameter, which stays valid only while the call
    // runs.
    return Call(unit, kAUSelectSetParameter, {uId, uScope, uElement, Word(&fValue), uFrameOffset});
}

OSStatus AudioUnitRender(ComponentInstance unit, uint32_t* puActionFlags, const AudioTimeStamp* pTimeStamp,
                         uint32_t uOutputBus, uint32_t cFrames, AudioBufferList* pData)
{
    return Call(unit, kAUSelectRender, {Word(puActionFlags), Word(pTimeStamp), uOutputBus, cFrames, Word(pData)});
}

OSStatus MusicDeviceMIDIEvent(ComponentInstance unit, uint32_t uStatus, uint32_t uData1, uint32_t uData2,
                              uint32_t uOffsetSampleFrame)
{
    return Call(unit, kAUSelectMIDIEvent, {uStatus, uData1, uData2, uOffsetSampleFrame});
}

OSStatus AUViewCreate(ComponentInstance view, ComponentInstance unit, HostPane* pPane, float fX, float fY)
{
    // Both coordinates travel by address, and the view reads them during the call.
    return Call(view, kAUSelectViewCreate, {Word(unit), Word(pPane), Word(&fX), Word(&fY)});
}

OSStatus AUViewSetEventListener(ComponentInstance view, AUViewEventListenerProc pfnListener, void* pUserData)
{
    // The function pointer is widened to a word like the other arguments.
    return Call(view, kAUSelectViewSetEventListener, {reinterpret_cast<intptr_t>(pfnListener), Word(pUserData)});
}
