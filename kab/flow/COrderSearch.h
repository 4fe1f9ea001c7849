#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kab/flow/ChainOrder.h"

class CSourceList;

// Orders a chain's marked modules by the ordering rule (docs/design.md): in
// the order they were added, each goes right after the last module already
// ordered whose key's first module feeds the first module of its own key
// through the chain's connections, to the front when none does, and runs in
// zmode when that first module feeds itself. What feeds a module (its
// upstream set) is found by a search for strongly connected components, and
// kept until a source in the chain changes.
class COrderSearch
{
public:
    COrderSearch();

    // Room for the upstream set of a module added to the chain; cModules
    // counts it.
    void AddModule(int cModules);
    // A source in the chain changed: the upstream sets are found anew.
    void Forget() { m_bUpstreamFound = false; }
    // The marked modules (puMarked) of the cModules of a chain, each with the
    // position of the first module of its key (piFirstOfKey): their positions
    // in run order to prgiOrder, and a bit for each position whose module
    // runs in zmode to puZMode. Returns how many were ordered.
    int Search(const CSourceList& sources, const int32_t* piFirstOfKey, const uint64_t* puMarked, int cModules,
               uint8_t* prgiOrder, uint64_t* puZMode);

private:
    void CollectUpstream(const CSourceList& sources, int iRoot, int cWords);
    void CloseComponent(const CSourceList& sources, int iRoot, int cWords);
    uint64_t* Upstream(int iIndex, int cWords)
    {
        return m_vUpstream.data() + static_cast<size_t>(iIndex) * static_cast<size_t>(cWords);
    }

    // For every module position a bit set (words of 64 bits, as many as the
    // chain's modules need) of the positions that feed it through the chain's
    // connections, directly or through others.
    std::vector<uint64_t> m_vUpstream;
    // The search that fills them, one strongly connected component at a time:
    // by module position its visit number (-1 before the visit), the least
    // visit number it reaches, whether it waits on the component stack, and
    // the next of its source slots to follow; the path being searched and the
    // component stack.
    int32_t m_prgiVisit[kcMaxChainModules];
    int32_t m_prgiLowVisit[kcMaxChainModules];
    bool m_prgbOnStack[kcMaxChainModules];
    int32_t m_prgiNextSource[kcMaxChainModules];
    int32_t m_prgiPath[kcMaxChainModules];
    int32_t m_prgiComponentStack[kcMaxChainModules];
    int32_t m_cVisits = 0;
    int32_t m_cComponentStack = 0;
    // The upstream sets and visit numbers found so far hold for the sources
    // as listed: a search after marks alone changed starts only from the
    // modules no search has reached yet, as one that reaches a module found
    // before cannot be on a loop with it.
    bool m_bUpstreamFound = false;
};
