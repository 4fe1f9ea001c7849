// The plug-in loaded as a plug-in scanner or a headless render loads it, with
// no display or with a display and no message loop: what it says while it is
// made goes to standard error, no window is made, and it opens and closes.
#include "vst/PluginUnderTest.h"

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/aeffectx.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
t_fstPtrInt AnswerAsHost(AEffect*, int iOpcode, int, t_fstPtrInt, void*, float)
{
    return iOpcode == audioMasterVersion ? 2400 : 0;
}

// Opens and closes the plug-in over preferences of this text, which do not
// read (so that it has something to say); exits with 0 when it went.
[[noreturn]] void OpenAndClose(const char* szPreferences)
{
    const ScopedHome home;
    const std::filesystem::path folder = std::filesystem::path(home.Path()) / ".Harlun";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Velto.xml") << szPreferences;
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

[[noreturn]] void OpenWithoutDisplay()
{
    unsetenv("DISPLAY");
    OpenAndClose("<PROPERTIES><?p?>x</PROPERTIES>");
}

using XErrorHandlerFunction = int (*)(void*, void*);
using SetHandlerFunction = XErrorHandlerFunction (*)(XErrorHandlerFunction);

// As a scanner does: Xlib's own error handler, which ends the process on the
// first protocol error, in place of the test program's, and no message loop.
// A box would wait for a click: the alarm ends a wait with a signal.
[[noreturn]] void OpenAsAScannerWithADisplay()
{
    void* pX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    auto setHandler = pX11 != nullptr ? reinterpret_cast<SetHandlerFunction>(dlsym(pX11, "XSetErrorHandler")) : nullptr;
    if (setHandler == nullptr)
        _exit(3);
    setHandler(nullptr);
    alarm(60);
    OpenAndClose("<PROPERTIES><VALUE name=\"x\"");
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

TEST(HeadlessPlugin, AScannerWithADisplayGetsNoWindowAndTheMessageOnStandardError)
{
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr) << "this test needs a display: run it under xvfb-run";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OpenAsAScannerWithADisplay(), testing::ExitedWithCode(0),
                "Velto: Velto could not read its preferences file and uses the default settings.*\n"
                "opened with 24 programs\n");
}
