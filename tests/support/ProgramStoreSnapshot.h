// Inputs from outside fed to a program store as hosts and files feed them,
// and what a refused one must leave as it was: every slot's name and stored
// program, the current program, the bank and program file names and the
// parameters' values.
#pragma once

#include "qel/state/CParameterManager.h"
#include "qel/state/CProgramManager.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The input as a host chunk: as it stands when it starts with "VC2!", else
// wrapped in a chunk header that counts its bytes.
inline juce::MemoryBlock AsChunk(const void* pData, size_t cbData)
{
    juce::MemoryBlock block;
    if (cbData < 4 || std::memcmp(pData, "VC2!", 4) != 0)
    {
        const uint32_t cch = static_cast<uint32_t>(cbData);
        const unsigned char rgHeader[8] = {'V', 'C', '2', '!', static_cast<unsigned char>(cch),
                                           static_cast<unsigned char>(cch >> 8), static_cast<unsigned char>(cch >> 16),
                                           static_cast<unsigned char>(cch >> 24)};
        block.append(rgHeader, sizeof rgHeader);
    }
    block.append(pData, cbData);
    return block;
}

struct StoreState
{
    std::vector<std::string> vNames;
    std::vector<std::string> vBlobs;
    std::vector<float> vValues;
    int iCurrent = 0;
    std::string strBankFileName;
    std::string strProgramFileName;

    bool operator==(const StoreState& other) const
    {
        return vNames == other.vNames && vBlobs == other.vBlobs && vValues == other.vValues
            && iCurrent == other.iCurrent && strBankFileName == other.strBankFileName
            && strProgramFileName == other.strProgramFileName;
    }
};

// The store's state; the store is left as it was found.
inline StoreState Snapshot(CProgramManager& programs, CParameterManager& parameters)
{
    StoreState state;
    state.iCurrent = programs.GetCurrentProgram();
    char szFileName[256] = {};
    programs.GetBankFileName(szFileName);
    state.strBankFileName = szFileName;
    programs.GetProgramFileName(szFileName);
    state.strProgramFileName = szFileName;
    for (int i = 0; i < programs.GetProgramCount(); ++i)
    {
        char szName[24] = {};
        programs.GetProgramName(i, szName);
        state.vNames.push_back(szName);
        // The blobs are read through the selection, which empties the program
        // file name: it is put back below.
        programs.SelectProgram(i);
        int cb = 0;
        const void* p = nullptr;
        programs.GetCurrentProgramData(&cb, &p);
        state.vBlobs.emplace_back(static_cast<const char*>(p), static_cast<size_t>(cb));
    }
    programs.SelectProgram(state.iCurrent);
    programs.SetProgramFileName(state.strProgramFileName.c_str());
    for (int i = 0; i < parameters.GetExposedParameterCount(); ++i)
        state.vValues.push_back(parameters.GetNormalisedValue(i));
    return state;
}
