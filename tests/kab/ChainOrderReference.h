// A chain's order rebuild in its plain form, the reference CChain::RebuildOrder
// is compared with: for every marked module, in the order the modules were
// added, a recursive walk upstream from the first module of its key finds
// whether it is on a loop, another collects the modules that feed it, and the
// module goes right after the last module already ordered whose key's first
// module feeds it (to the front when none does).
#pragma once

#include <cstddef>
#include <vector>

struct ChainOrderInput
{
    // By module position: the positions of the first modules of the keys its
    // inputs read in the chain (-1 for a key the chain lacks), the position of
    // the first module of its own key, and whether it is marked.
    std::vector<std::vector<int>> vSources;
    std::vector<int> vFirstOfKey;
    std::vector<bool> vMarked;
};

struct ChainOrderResult
{
    // Module positions in run order, and by position whether the module runs
    // sample by sample (marked modules only).
    std::vector<int> vOrder;
    std::vector<bool> vZMode;
};

namespace ChainOrderReference
{
// Whether a path of sources leads from iIndex back to iTarget; the walk does
// not enter a module twice.
inline bool IsOnLoop(const ChainOrderInput& input, int iIndex, int iTarget, std::vector<bool>& vVisited)
{
    vVisited[static_cast<size_t>(iIndex)] = true;
    const std::vector<int>& vSources = input.vSources[static_cast<size_t>(iIndex)];
    for (int iSource : vSources)
        if (iSource == iTarget)
            return true;
    for (int iSource : vSources)
        if (iSource >= 0 && !vVisited[static_cast<size_t>(iSource)] && IsOnLoop(input, iSource, iTarget, vVisited))
            return true;
    return false;
}

inline void CollectUpstream(const ChainOrderInput& input, int iIndex, std::vector<bool>& vUpstream)
{
    for (int iSource : input.vSources[static_cast<size_t>(iIndex)])
    {
        if (iSource < 0 || vUpstream[static_cast<size_t>(iSource)])
            continue;
        vUpstream[static_cast<size_t>(iSource)] = true;
        CollectUpstream(input, iSource, vUpstream);
    }
}

inline ChainOrderResult Build(const ChainOrderInput& input)
{
    const size_t cModules = input.vSources.size();
    ChainOrderResult result;
    result.vZMode.assign(cModules, false);
    for (size_t iIndex = 0; iIndex < cModules; ++iIndex)
    {
        if (!input.vMarked[iIndex])
            continue;
        const int iFirstOfKey = input.vFirstOfKey[iIndex];
        std::vector<bool> vVisited(cModules, false);
        result.vZMode[iIndex] = IsOnLoop(input, iFirstOfKey, iFirstOfKey, vVisited);
        std::vector<bool> vUpstream(cModules, false);
        CollectUpstream(input, iFirstOfKey, vUpstream);
        size_t iInsert = 0;
        for (size_t i = result.vOrder.size(); i-- > 0;)
        {
            if (vUpstream[static_cast<size_t>(input.vFirstOfKey[static_cast<size_t>(result.vOrder[i])])])
            {
                iInsert = i + 1;
                break;
            }
        }
        result.vOrder.insert(result.vOrder.begin() + static_cast<std::ptrdiff_t>(iInsert), static_cast<int>(iIndex));
    }
    return result;
}
} // namespace ChainOrderReference
