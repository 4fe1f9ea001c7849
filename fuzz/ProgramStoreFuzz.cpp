// A bank or a program from a host chunk or a file, loaded into a store that
// holds programs already: a refused one changes nothing, every name stays
// valid UTF-8, and the bank can always be saved and loaded elsewhere.
#include "FuzzChecks.h"
#include "qel/TestProduct.h"
#include "support/ProgramStoreSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const int kcPrograms = 4;

void RequireValidNames(CProgramManager& programs)
{
    for (int i = 0; i < kcPrograms; ++i)
    {
        char szName[24] = {};
        programs.GetProgramName(i, szName);
        Require(IsValidUtf8(szName), "program names are valid UTF-8");
    }
}

// A store whose slots hold stored programs, the third one current.
void Fill(CTestHost& host)
{
    for (int i = 0; i < kcPrograms; ++i)
    {
        host.m_Programs.SelectProgram(i);
        host.m_Programs.SetProgramName(i, ("Stored " + std::to_string(i)).c_str());
        host.m_Parameters.SetParameterValue(0, tp_gain, 0.2f * static_cast<float>(i));
        host.m_Programs.StoreCurrentProgram(true);
    }
    host.m_Programs.SelectProgram(2);
    host.m_Programs.ApplyCurrentProgram(true);
    host.m_Programs.SetBankFileName("bank.xml");
    host.m_Programs.SetProgramFileName("program.xml");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    const juce::MemoryBlock chunk = AsChunk(pData, cbData);
    const int cbChunk = static_cast<int>(chunk.getSize());
    // Odd lengths take the path of a product whose upgrader converts older programs.
    const bool bUpgrades = (cbData & 1) != 0;
    CTestHost host(kcPrograms, true, true);
    host.m_bAcceptUpgrade = bUpgrades;
    CProgramManager& programs = host.m_Programs;
    Fill(host);

    const StoreState before = Snapshot(programs, host.m_Parameters);
    if (!programs.LoadBank(cbChunk, chunk.getData()))
        Require(Snapshot(programs, host.m_Parameters) == before, "a refused bank changes nothing");
    RequireValidNames(programs);

    const StoreState loaded = Snapshot(programs, host.m_Parameters);
    programs.SetCurrentProgramData(cbChunk, chunk.getData());
    if (!programs.ApplyCurrentProgram(true))
        Require(Snapshot(programs, host.m_Parameters) == loaded, "a refused program leaves its slot as it was");
    RequireValidNames(programs);
    programs.ToggleCompare();
    programs.ToggleCompare();

    // A name or file name a host hands over as bytes.
    const std::string strText(reinterpret_cast<const char*>(pData), cbData);
    programs.SetProgramName(1, strText.c_str());
    programs.SetBankFileName(strText.c_str());
    char szFileName[256] = {};
    programs.GetBankFileName(szFileName);
    Require(IsValidUtf8(szFileName), "file names are valid UTF-8");
    RequireValidNames(programs);

    int cb = 0;
    void* p = nullptr;
    Require(programs.GetBankData(&cb, &p), "the bank is always saved");
    CTestHost elsewhere(kcPrograms, true, true);
    elsewhere.m_bAcceptUpgrade = bUpgrades;
    Require(elsewhere.m_Programs.LoadBank(cb, p), "a saved bank loads elsewhere");
    std::free(p);
    return 0;
}
