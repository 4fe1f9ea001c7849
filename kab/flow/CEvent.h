#pragma once

#include <cstdint>
#include <cstring>

// Event types: who handles each is the stream, the chain, or the target
// module's HandleEvent. Values beyond these (a product's own types) go to the
// module like the module-level types.
enum EventType
{
    et_none = 0,
    et_connect = 1,
    et_setChainEnabled = 2,
    et_setLayers = 3,
    et_allocateVoice = 4,
    et_setRate = 5,
    et_setResource = 6,
    et_setVoiceControl = 7,
    et_setGate = 8,
    et_setAttack = 9,
    et_setDecay = 10,
    et_setSustain = 11,
    et_setRelease = 12,
    et_setValue = 13,
    et_setSize = 14,
    et_setSlewUpTime = 15,
    et_setSlewDownTime = 16,
    et_setFilterType = 17,
    et_setNumerator = 18,
    et_setDenominator = 19,
    et_setInterpolator = 20,
    et_setTuner = 21,
    et_setLFOShape = 22,
    et_setUsePolyphony = 23,
    et_setUpperBound = 24,
    et_setLowerBound = 25,
    et_setRootPitch = 26,
    et_setReverseMode = 27,
    et_setCompleteMode = 28,
    et_setLoopMode = 29,
    et_setLoopBidirectionalMode = 30,
    et_setMarker = 31,
    et_setComparisonOperator = 32,
    et_setLag = 33,
    et_setInertiaMode = 34,
    et_setSyncMode = 35,
    et_setJumpOnActivate = 36,
    et_clearOutputs = 37,
    et_clearTable = 38,
    et_deleteTablePoint = 39,
    et_insertTablePoint = 40,
    et_modifyTablePoint = 41,
    et_setTableLoop = 42,
    et_setTableTempoSync = 43,
    et_reset = 44,
    et_setDebugDumpMode = 45
};

// Chain ids as events and graph operations name them; dynamic chain n has the
// id ct_dynamic + n.
enum ChainType
{
    ct_null = 0,
    ct_voice = 1,
    ct_allDynamic = 2,
    ct_pre = 3,
    ct_post = 4,
    ct_dynamic = 5
};

// One time-stamped change of the running graph. A connection carries its source
// chain in fValue as the bit pattern of an int32, never as a converted number,
// so the id survives threads that flush denormal floats.
struct CEvent
{
    int32_t iDelta;
    int32_t iModule;
    int32_t iChain;
    int32_t etType;
    int32_t iVoice;
    float fValue;
    int32_t iValue;
    int32_t iExtra0;
    int32_t iExtra1;
    int32_t iExtra2;

    void SetSourceChain(int32_t iSourceChain) { std::memcpy(&fValue, &iSourceChain, sizeof fValue); }
    int32_t GetSourceChain() const
    {
        int32_t iSourceChain;
        std::memcpy(&iSourceChain, &fValue, sizeof iSourceChain);
        return iSourceChain;
    }
};

static_assert(sizeof(CEvent) == 40, "an engine event is ten 32-bit words");
