// The deliverable as a host loads it: the shared object exports the two entry
// functions and nothing else, and a unit opened through the loaded entry
// initialises, renders and closes.
#include "au_layer/AUTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace
{
// Runs the nm tool named by VELTO_NM on the built library, listing only dynamic symbols defined
// there. It keeps the last space-separated field of each line, the symbol name. A failed popen
// gives an empty set, which the caller's comparison then rejects.
std::set<std::string> ExportedNames()
{
    std::set<std::string> names;
    const std::string strCommand = std::string(VELTO_NM) + " -D --defined-only '" + VELTO_AU_PATH + "'";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return names;
    char szLine[1024];
    while (std::fgets(szLine, sizeof szLine, pPipe) != nullptr)
    {
        std::string strLine(szLine);
        while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r'))
            strLine.pop_back();
        // When a line has no space, find_last_of returns npos and npos + 1 wraps to 0, so the
        // whole line is kept.
        names.insert(strLine.substr(strLine.find_last_of(' ') + 1));
    }
    // pclose returns the command's exit status, so a failing nm also fails the test even if some
    // names were read.
    EXPECT_EQ(pclose(pPipe), 0);
    return names;
}
}

TEST(SharedObject, ExportsOnlyTheTwoEntryFunctions)
{
    EXPECT_EQ(ExportedNames(), (std::set<std::string>{"VeltoAUEntry", "VeltoAUViewEntry"}));
}

TEST(SharedObject, AUnitOpensRendersAndClosesThroughTheLoadedEntry)
{
    namespace fs = std::filesystem;
    std::string strHome = (fs::temp_directory_path() / "velto-au-so-XXXXXX").string();
    ASSERT_NE(mkdtemp(strHome.data()), nullptr);
    // HOME points at a fresh folder before the library loads, so whatever the unit writes under
    // the home lands there; it is not restored afterwards.
    setenv("HOME", strHome.c_str(), 1);

    // RTLD_NOW resolves every symbol at load time, so an unresolved reference fails here rather
    // than partway through a render.
    void* pLibrary = dlopen(VELTO_AU_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pLibrary, nullptr) << dlerror();
    auto pfnEntry = reinterpret_cast<ComponentEntryProc>(dlsym(pLibrary, "VeltoAUEntry"));
    ASSERT_NE(pfnEntry, nullptr);
    ASSERT_NE(dlsym(pLibrary, "VeltoAUViewEntry"), nullptr);
    // The JUCE plugin factory must stay hidden inside the library, matching the export list
    // checked above.
    EXPECT_EQ(dlsym(pLibrary, "createPluginFilter"), nullptr);

    const ComponentDescription description{0x61756d66, 0x517a7074, 0x48726c6e, 0, 0};  // aumf Qzpt Hrln
    ComponentInstance unit = nullptr;
    ASSERT_EQ(OpenComponent(pfnEntry, description, &unit), kAUNoErr);
    CInputSignal input;
    input.samples.assign(512, 0.25f);
    EXPECT_EQ(SetPropertyValue(unit, kAUPropertySetRenderCallback, kAUScopeInput, 0,
                               AURenderCallbackInfo{&CInputSignal::Render, &input}),
              kAUNoErr);
    ASSERT_EQ(AudioUnitInitialize(unit), kAUNoErr);
    CHostBuffers output(2, false, 256);
    uint32_t uFlags = 0;
    AudioTimeStamp timeStamp = MakeTimeStamp(0.0);
    EXPECT_EQ(AudioUnitRender(unit, &uFlags, &timeStamp, 0, 256, output.List()), kAUNoErr);
    // One render of 256 frames pulls the input callback exactly once.
    EXPECT_EQ(input.cCalls, 1);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(std::isfinite(output.Sample(0, i)) && std::isfinite(output.Sample(1, i)));
    EXPECT_EQ(CloseComponent(unit), kAUNoErr);
    dlclose(pLibrary);
    fs::remove_all(strHome);
}
