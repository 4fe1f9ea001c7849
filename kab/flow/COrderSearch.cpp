#include "kab/flow/COrderSearch.h"

#include <algorithm>

#include "kab/flow/CSourceList.h"

COrderSearch::COrderSearch()
    : m_prgiVisit(), m_prgiLowVisit(), m_prgbOnStack(), m_prgiNextSource(), m_prgiPath(), m_prgiComponentStack()
{
}

void COrderSearch::AddModule(int cModules)
{
    m_vUpstream.resize(static_cast<size_t>(cModules) * static_cast<size_t>((cModules + 63) / 64));
    m_bUpstreamFound = false;
}

// Fills the upstream sets of the modules that iRoot reaches through the
// sources (and of iRoot), by a depth-first search for the strongly connected
// components (Tarjan's): a component completes only after every component it
// is fed by, so CloseComponent finds their sets done. The search keeps its own
// path instead of recursing.
void COrderSearch::CollectUpstream(const CSourceList& sources, int iRoot, int cWords)
{
    int cPath = 0;
    int iEnter = iRoot;
    for (;;)
    {
        if (iEnter >= 0)
        {
            m_prgiVisit[iEnter] = m_cVisits;
            m_prgiLowVisit[iEnter] = m_cVisits++;
            m_prgiNextSource[iEnter] = sources.GetFirstSlot(iEnter);
            m_prgbOnStack[iEnter] = true;
            m_prgiComponentStack[m_cComponentStack++] = iEnter;
            m_prgiPath[cPath++] = iEnter;
            iEnter = -1;
        }
        const int iIndex = m_prgiPath[cPath - 1];
        if (m_prgiNextSource[iIndex] < sources.GetEndSlot(iIndex))
        {
            const int iSource = sources.GetInChain()[static_cast<size_t>(m_prgiNextSource[iIndex]++)];
            if (iSource < 0)
                continue;
            if (m_prgiVisit[iSource] < 0)
                iEnter = iSource;
            else if (m_prgbOnStack[iSource])
                m_prgiLowVisit[iIndex] = std::min(m_prgiLowVisit[iIndex], m_prgiVisit[iSource]);
            continue;
        }
        // Every source followed: the module leaves the path, and closes its
        // component when nothing it reaches leads back above it.
        --cPath;
        if (m_prgiLowVisit[iIndex] == m_prgiVisit[iIndex])
            CloseComponent(sources, iIndex, cWords);
        if (cPath == 0)
            return;
        const int iParent = m_prgiPath[cPath - 1];
        m_prgiLowVisit[iParent] = std::min(m_prgiLowVisit[iParent], m_prgiLowVisit[iIndex]);
    }
}

// The component of iRoot is iRoot and the modules above it on the component
// stack. Its upstream set is every source of its modules, with the set of each
// source outside it: a source inside it is a loop, and as every module of a
// component of two or more feeds another, the component's own modules then
// all count (a module alone counts when it feeds itself).
void COrderSearch::CloseComponent(const CSourceList& sources, int iRoot, int cWords)
{
    uint64_t* puSet = Upstream(iRoot, cWords);
    std::fill(puSet, puSet + cWords, uint64_t{0});
    int iBottom = m_cComponentStack;
    int iMember = -1;
    while (iMember != iRoot)
    {
        iMember = m_prgiComponentStack[--iBottom];
        const int32_t* piEnd = sources.InChainEnd(iMember);
        for (const int32_t* pi = sources.InChainOf(iMember); pi != piEnd; ++pi)
        {
            if (*pi < 0)
                continue;
            SetBit(puSet, *pi);
            // A source inside the component brings only itself: its set is
            // the one being made.
            if (m_prgbOnStack[*pi])
                continue;
            const uint64_t* puSource = Upstream(*pi, cWords);
            for (int w = 0; w < cWords; ++w)
                puSet[w] |= puSource[w];
        }
    }
    for (int k = iBottom; k < m_cComponentStack; ++k)
    {
        iMember = m_prgiComponentStack[k];
        m_prgbOnStack[iMember] = false;
        if (iMember != iRoot)
            std::copy(puSet, puSet + cWords, Upstream(iMember, cWords));
    }
    m_cComponentStack = iBottom;
}

// Orders the marked modules as the ordering rule says, with their zmodes,
// from the upstream sets: those found before stand while no source in the
// chain changed.
int COrderSearch::Search(const CSourceList& sources, const int32_t* piFirstOfKey, const uint64_t* puMarked,
                         int cModules, uint8_t* prgiOrder, uint64_t* puZMode)
{
    const int cWords = (cModules + 63) / 64;
    if (!m_bUpstreamFound)
    {
        std::fill(m_prgiVisit, m_prgiVisit + cModules, -1);
        m_cVisits = 0;
        m_bUpstreamFound = true;
    }
    m_cComponentStack = 0;
    std::fill(puZMode, puZMode + kcChainWords, uint64_t{0});
    int cOrder = 0;
    // The positions (by the first module of their key) of the modules
    // ordered so far.
    uint64_t rguOrdered[kcChainWords] = {};
    // The marked modules in the order they were added, found from the marks
    // without touching the others.
    for (int iWord = 0; iWord < cWords; ++iWord)
    {
        for (uint64_t uMarked = puMarked[iWord]; uMarked != 0; uMarked &= uMarked - 1)
        {
            const int iIndex = iWord * 64 + __builtin_ctzll(uMarked);
            // The key names its first module: its sources are the ones that
            // count. Upstream sets are found for the modules marked ones reach.
            const int iFirstOfKey = piFirstOfKey[iIndex];
            if (m_prgiVisit[iFirstOfKey] < 0)
                CollectUpstream(sources, iFirstOfKey, cWords);
            const uint64_t* puUpstream = Upstream(iFirstOfKey, cWords);
            // On a loop when it feeds itself.
            if (HasBit(puUpstream, iFirstOfKey))
                SetBit(puZMode, iIndex);
            // Right after the last module already ordered that feeds this one; a
            // module fed by none of them goes to the front, found without a walk.
            bool bFed = false;
            for (int w = 0; w < cWords && !bFed; ++w)
                bFed = (puUpstream[w] & rguOrdered[w]) != 0;
            int iInsert = 0;
            for (int i = cOrder - 1; bFed && i >= 0; --i)
            {
                if (HasBit(puUpstream, piFirstOfKey[prgiOrder[i]]))
                {
                    iInsert = i + 1;
                    break;
                }
            }
            std::copy_backward(prgiOrder + iInsert, prgiOrder + cOrder, prgiOrder + cOrder + 1);
            prgiOrder[iInsert] = static_cast<uint8_t>(iIndex);
            ++cOrder;
            SetBit(rguOrdered, iFirstOfKey);
        }
    }
    return cOrder;
}
