// The values and records an Audio Unit and its host exchange on this
// platform: result codes, scopes, call selectors, property ids, stream formats,
// buffer lists, time stamps, parameter and preset records, and the host's
// callbacks. Plain C layout throughout, so host and unit need not share a
// standard library.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t OSStatus;

// Results. The first group is what the adapter reports itself; the second is
// this layer's own.
enum : OSStatus
{
    kAUNoErr = 0,
    kAUErrOutOfMemory = -108,
    kAUErrFormatNotSupported = -10868,
    kAUErrInvalidElement = -10877,
    kAUErrInvalidParameter = -10878,
    kAUErrInvalidPreset = -10879,

    kAUErrUnknownSelector = -31001,
    kAUErrInvalidProperty = -31002,
    kAUErrInvalidScope = -31003,
    kAUErrBadPropertySize = -31004,  // host data shorter or longer than the property
    kAUErrPropertyNotWritable = -31005,
    kAUErrInvalidPropertyValue = -31006,
    kAUErrNotInitialized = -31007,
    kAUErrTooManyFrames = -31008,
    kAUErrBadBufferList = -31009,  // buffers, channels or sizes disagree with the stream format
    kAUErrNoConnection = -31010,   // no input callback to pull from
    kAUErrNoHostCallback = -31011,
    kAUErrNullArgument = -31012,
    kAUErrBadArgumentCount = -31013,
    kAUErrUnknownFailure = -1
};

enum AUScope : uint32_t
{
    kAUScopeGlobal = 0,
    kAUScopeInput = 1,
    kAUScopeOutput = 2
};

// Call selectors of the component entry point. Open and close are common to
// every component; the rest belong to units (1..) or views (64..).
enum AUSelector : int16_t
{
    kAUSelectOpen = -1,
    kAUSelectClose = -2,
    kAUSelectVersion = -3,
    kAUSelectInitialize = 1,
    kAUSelectUninitialize = 2,
    kAUSelectGetPropertyInfo = 3,
    kAUSelectGetProperty = 4,
    kAUSelectSetProperty = 5,
    kAUSelectGetParameter = 6,
    kAUSelectSetParameter = 7,
    kAUSelectReset = 8,
    kAUSelectRender = 9,
    kAUSelectMIDIEvent = 10,
    kAUSelectViewCreate = 64,
    kAUSelectViewSetEventListener = 65
};

// Property ids. Offline render has its customary number; the others are this
// layer's own.
enum AUPropertyId : uint32_t
{
    kAUPropertyOfflineRender = 37,          // uint32, global
    kAUPropertyClassInfo = 2001,            // serialised CPropertyList, global
    kAUPropertyStreamFormat = 2002,         // AUStreamFormat, input or output element 0
    kAUPropertyMaximumFramesPerSlice = 2003,// uint32, global, writable while uninitialised
    kAUPropertyParameterList = 2004,        // uint32 ids, global
    kAUPropertyParameterInfo = 2005,        // AudioUnitParameterInfo, global, element = parameter id
    kAUPropertyParameterValueStrings = 2006,// AUValueString records, global, element = parameter id
    kAUPropertyFactoryPresets = 2007,       // AUPreset records, global
    kAUPropertyPresentPreset = 2008,        // AUPreset, global
    kAUPropertySupportedNumChannels = 2009, // AUChannelInfo records, global
    kAUPropertyLatency = 2010,              // double seconds, global
    kAUPropertyTailTime = 2011,             // double seconds, global
    kAUPropertyCustomUIComponents = 2012,   // ComponentDescription records, global
    kAUPropertyHostCallbacks = 2013,        // HostCallbackInfo, global, write only
    kAUPropertySetRenderCallback = 2014     // AURenderCallbackInfo, input element 0, write only
};

// Render action flags.
enum : uint32_t
{
    kAURenderOutputIsSilence = 0x10
};

constexpr uint32_t kcAUMaxChannels = 8;
constexpr uint32_t kcAUMaxFramesLimit = 65536;
constexpr uint32_t kcAUDefaultMaxFrames = 1024;

// A stream of 32-bit floats: one buffer per channel, or one buffer of
// interleaved frames.
struct AUStreamFormat
{
    double dSampleRate;
    uint32_t cChannelsPerFrame;
    uint32_t bInterleaved;
};

struct AudioBuffer
{
    uint32_t cChannels;
    uint32_t cbData;
    void* pData;
};

// A variable-length record: cBuffers entries follow in place of the one
// declared.
struct AudioBufferList
{
    uint32_t cBuffers;
    AudioBuffer rgBuffers[1];
};

constexpr size_t AudioBufferListSize(uint32_t cBuffers)
{
    return offsetof(AudioBufferList, rgBuffers) + sizeof(AudioBuffer) * (cBuffers == 0 ? 1 : cBuffers);
}

// SMPTE type values of SMPTETime::uType.
enum : uint32_t
{
    kSMPTE24 = 0,
    kSMPTE25 = 1,
    kSMPTE30Drop = 2,
    kSMPTE30 = 3,
    kSMPTE2997 = 4,
    kSMPTE2997Drop = 5
};

struct SMPTETime
{
    int16_t iSubframes;
    int16_t iSubframeDivisor;
    uint32_t uCounter;
    uint32_t uType;
    uint32_t uFlags;
    int16_t iHours;
    int16_t iMinutes;
    int16_t iSeconds;
    int16_t iFrames;
};
static_assert(sizeof(SMPTETime) == 24, "SMPTE record is 24 bytes");

struct AudioTimeStamp
{
    double dSampleTime;
    SMPTETime smpte;
    uint32_t uFlags;
};

struct AUChannelInfo
{
    int16_t cInputs;
    int16_t cOutputs;
};

struct ComponentDescription
{
    uint32_t uType;
    uint32_t uSubtype;
    uint32_t uManufacturer;
    uint32_t uFlags;
    uint32_t uFlagsMask;
};

// Parameter information flags and units.
enum : uint32_t
{
    // How the host lays the value out on its control, by the parameter's curve.
    kAUParameterFlagCurveSquared = 0x00010000,
    kAUParameterFlagCurveSquareRoot = 0x00020000,
    kAUParameterFlagCurveCubeRoot = 0x00030000,
    kAUParameterFlagCurveCubed = 0x00040000,
    kAUParameterFlagNonRealTime = 0x01000000,
    kAUParameterFlagMeta = 0x10000000,
    kAUParameterFlagHasName = 0x08000000,
    kAUParameterFlagWritable = 0x40000000,
    kAUParameterFlagReadable = 0x80000000u
};

enum : uint32_t
{
    kAUUnitGeneric = 0,
    kAUUnitIndexed = 1,
    kAUUnitPercent = 3,
    kAUUnitHertz = 8,
    kAUUnitCents = 9,
    kAUUnitRelativeSemiTones = 10,
    kAUUnitDecibels = 13,
    kAUUnitMilliseconds = 24,
    kAUUnitCustom = 26
};

constexpr size_t kcchAUParameterCName = 52;
constexpr size_t kcchAUParameterName = 128;
constexpr size_t kcchAUUnitName = 32;
constexpr size_t kcchAUValueString = 32;
constexpr size_t kcchAUPresetName = 64;

struct AudioUnitParameterInfo
{
    char szCName[kcchAUParameterCName];  // UTF-8, cut to fit
    char szName[kcchAUParameterName];    // the full name, UTF-8
    char szUnitName[kcchAUUnitName];     // the custom unit's label
    uint32_t uUnit;
    float fMinValue;
    float fMaxValue;
    float fDefaultValue;
    uint32_t uFlags;
};

struct AUValueString
{
    char sz[kcchAUValueString];
};

struct AUPreset
{
    int32_t iNumber;
    char szName[kcchAUPresetName];
};

struct AudioUnitParameter
{
    void* pAudioUnit;  // the unit's ComponentInstance
    uint32_t uId;
    uint32_t uScope;
    uint32_t uElement;
};

enum : uint32_t
{
    kAUEventParameterValueChange = 0,
    kAUEventBeginParameterChangeGesture = 1,
    kAUEventEndParameterChangeGesture = 2
};

struct AudioUnitEvent
{
    uint32_t uType;
    AudioUnitParameter parameter;
};

// The host's answers about its time line; each returns kAUNoErr on success.
typedef OSStatus (*HostBeatAndTempoProc)(void* pUserData, double* pdCurrentBeat, double* pdTempo);
typedef OSStatus (*HostMusicalTimeLocationProc)(void* pUserData, float* pfTimeSigNumerator,
                                                uint32_t* puTimeSigDenominator, double* pdCurrentMeasureDownBeat);
typedef OSStatus (*HostTransportStateProc)(void* pUserData, uint32_t* pbIsPlaying, double* pdCurrentSampleInTimeLine);

struct HostCallbackInfo
{
    void* pUserData;
    HostBeatAndTempoProc pfnBeatAndTempo;
    HostMusicalTimeLocationProc pfnMusicalTimeLocation;
    HostTransportStateProc pfnTransportState;
};

// The host fills the unit's input buffers: it may write into the buffers it is
// handed or point them at memory of its own, of the same shape.
typedef OSStatus (*AURenderProc)(void* pUserData, uint32_t* puActionFlags, const AudioTimeStamp* pTimeStamp,
                                 uint32_t uBus, uint32_t cFrames, AudioBufferList* pData);

struct AURenderCallbackInfo
{
    AURenderProc pfnInput;
    void* pUserData;
};

// View events sent to the host's view listener.
enum : int32_t
{
    kAUViewEventMouseDownInControl = 0,
    kAUViewEventMouseUpInControl = 1
};

typedef void (*AUViewEventListenerProc)(void* pUserData, void* pAudioUnit, const AudioUnitParameter* pParameter,
                                        int32_t iEvent, const void* pEventData);
