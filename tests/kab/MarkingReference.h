// A stream's marking in its plain form, the reference CAudioStream's marking
// is compared with: a recursive walk from every root module (the module of a
// mapped host output, an always-run module) through the connections of the
// modules' input ports, each naming a chain and a key, collects every module
// upstream of a root.
#pragma once

#include <set>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/module/CModule.h"

namespace MarkingReference
{
inline void Reach(CAudioStream& stream, const CModule* pModule, std::set<const CModule*>& reached)
{
    if (!reached.insert(pModule).second)
        return;
    for (int iInput = 0; iInput < pModule->GetInputCount(); ++iInput)
    {
        const InputPort& port = pModule->GetInputPort(iInput);
        CChain* pChain = port.iSourceChain != 0 ? stream.GetChain(port.iSourceChain) : nullptr;
        const CModule* pSource = pChain != nullptr ? pChain->FindModule(port.iSourceKey) : nullptr;
        if (pSource != nullptr)
            Reach(stream, pSource, reached);
    }
}
} // namespace MarkingReference
