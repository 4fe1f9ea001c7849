// The process's parameter path with audio: host automation of any parameter
// with any value (the bits of a float: infinities, NaN, subnormals) at any
// sample offset, sample-rate and tempo changes, and host blocks of any length
// of a signal within full scale. The output must stay finite.
//
// The input is a list of six-byte commands: an operation, an index and the
// four bytes of a float.
#include "FuzzChecks.h"
#include "velto/ProductRig.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
enum Operation
{
    op_setParameter,
    op_render,
    op_setSampleRate,
    op_setTempo,
    op_count
};

// A chord of three partials within full scale.
float Signal(int iChannel, int iSample)
{
    const float t = static_cast<float>(iSample) / 44100.0f;
    return 0.3f * std::sin(6.2831853f * 220.0f * t) + 0.2f * std::sin(6.2831853f * 277.2f * t + iChannel)
         + 0.1f * std::sin(6.2831853f * 329.6f * t);
}

void RequireFinite(const Rendering& out)
{
    for (const std::vector<float>* pv : {&out.vLeft, &out.vRight})
        for (float f : *pv)
            Require(std::isfinite(f), "the output stays finite");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    static const size_t kcbCommand = 6;
    // Each command may render a block; a bound keeps one input short.
    if (cbData > 64 * kcbCommand)
        return 0;
    CProductRig rig(44100.0f);
    Require(rig.m_bDefined && rig.m_bBuilt, "the product builds");
    for (size_t i = 0; i + kcbCommand <= cbData; i += kcbCommand)
    {
        const uint8_t uOperation = pData[i];
        const uint8_t uIndex = pData[i + 1];
        float fValue = 0.0f;
        std::memcpy(&fValue, pData + i + 2, sizeof fValue);
        switch (uOperation % op_count)
        {
            case op_setParameter:
                rig.SetNormalised(uIndex % kcParameters, fValue, uOperation / op_count);
                break;
            case op_render:
                RequireFinite(rig.Run(1 + uIndex * 8, Signal, 1 + uIndex * 8));
                break;
            case op_setSampleRate:
                rig.m_Stream.SetSampleRate(fValue);
                break;
            case op_setTempo:
                rig.SetTempo(fValue);
                break;
        }
    }
    RequireFinite(rig.Run(2048, Signal));
    return 0;
}
