#pragma once

#include <cstring>
#include <vector>

#include "SignalSources.h"

// An event for the module under test at an absolute sample of a run.
inline CEvent At(long iSample, int etType, float fValue = 0.0f, int iValue = 0)
{
    return MakeEvent(static_cast<int>(iSample), ct_post, ModuleRig::kiModule, etType, fValue,
                     iValue);
}

// A table-point event: index in the float field, type in the integer field,
// duration, value and curve as float bits in the extra words.
inline CEvent PointAt(long iSample, int etType, int iPoint, int iType, float fDuration,
                      float fValue = 0.0f, float fCurve = 0.5f)
{
    CEvent event = At(iSample, etType, static_cast<float>(iPoint), iType);
    std::memcpy(&event.iExtra0, &fDuration, sizeof(float));
    std::memcpy(&event.iExtra1, &fValue, sizeof(float));
    std::memcpy(&event.iExtra2, &fCurve, sizeof(float));
    return event;
}

// Runs cTotal samples in passes of cPass; each event (iDelta holding its
// absolute sample) goes with the pass that holds its sample, in its own batch
// in the given order. The host output of every pass, joined.
inline std::vector<float> Play(ModuleRig& rig, const std::vector<CEvent>& vEvents, long cTotal,
                               int cPass)
{
    std::vector<float> vOut;
    size_t iNext = 0;
    for (long iStart = 0; iStart < cTotal; iStart += cPass)
    {
        const int cLength = static_cast<int>(std::min<long>(cPass, cTotal - iStart));
        for (; iNext < vEvents.size() && vEvents[iNext].iDelta < iStart + cLength; ++iNext)
        {
            CEvent event = vEvents[iNext];
            event.iDelta -= static_cast<int>(iStart);
            rig.Rig().Post({event});
        }
        const std::vector<float>& vPass = rig.Run(cLength);
        vOut.insert(vOut.end(), vPass.begin(), vPass.end());
    }
    return vOut;
}
