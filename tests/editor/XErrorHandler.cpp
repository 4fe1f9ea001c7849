// A test program is no JUCE application, so JUCE installs no X error handler
// of its own, and Xlib's default one ends the program on the first protocol
// error (a bare Xvfb without a window manager answers some of JUCE's window
// property requests with BadAtom). Errors are ignored here, before JUCE opens
// the display; libX11 is the library JUCE itself loads at run time.
#include <dlfcn.h>

namespace
{
using XErrorHandlerFunction = int (*)(void*, void*);
using SetHandlerFunction = XErrorHandlerFunction (*)(XErrorHandlerFunction);

int IgnoreXError(void*, void*)
{
    return 0;
}

const bool g_bHandlerInstalled = [] {
    void* pLibrary = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (pLibrary == nullptr)
        return false;
    auto setHandler = reinterpret_cast<SetHandlerFunction>(dlsym(pLibrary, "XSetErrorHandler"));
    if (setHandler == nullptr)
        return false;
    setHandler(&IgnoreXError);
    return true;
}();
} // namespace
