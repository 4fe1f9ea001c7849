// The plug-in loaded where there is no display, as a plug-in scanner or a
// headless render loads it: what it says while it is made goes to standard
// error, and it opens and closes.
#include "vst/PluginUnderTest.h"

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/aeffectx.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
t_fstPtrInt AnswerAsHost(AEffect*, int iOpcode, int, t_fstPtrInt, void*, float)
{
    return iOpcode == audioMasterVersion ? 2400 : 0;
}

// Opens and closes the plug-in with no display, over preferences that do
// not read (so that it has something to say); exits with 0 when it went.
[[noreturn]] void OpenWithoutDisplay()
{
    unsetenv("DISPLAY");
    const ScopedHome home;
    const std::filesystem::path folder = std::filesystem::path(home.Path()) / ".Harlun";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Velto.xml") << "<PROPERTIES><?p?>x</PROPERTIES>";
    void* pLibrary = dlopen(VELTO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    auto* pfnMain = pLibrary != nullptr
                        ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(pLibrary, "VSTPluginMain"))
                        : nullptr;
    AEffect* pEffect = pfnMain != nullptr ? pfnMain(&AnswerAsHost) : nullptr;
    if (pEffect == nullptr)
        _exit(2);
    pEffect->dispatcher(pEffect, effOpen, 0, 0, nullptr, 0.0f);
    std::fprintf(stderr, "opened with %d programs\n", pEffect->numPrograms);
    pEffect->dispatcher(pEffect, effClose, 0, 0, nullptr, 0.0f);
    std::fflush(nullptr);
    _exit(0);
}
}

TEST(HeadlessPlugin, OpensWithoutADisplayAndSaysWhatItHasToSayOnStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The texts hold no pattern characters but dots, which match themselves.
    EXPECT_EXIT(OpenWithoutDisplay(), testing::ExitedWithCode(0),
                "Velto: Velto could not read its preferences file and uses the default settings.*\n"
                "opened with 24 programs\n");
}
