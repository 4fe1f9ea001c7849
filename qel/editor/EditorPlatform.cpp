/*
 * Keeps program-wide platform state in file-local statics: the standalone flag, and a replaceable
 * host-name source held in a function-local static.
 */
#include "qel/editor/EditorPlatform.h"

namespace
{
bool g_bStandaloneBuild = false;

HostProcessNameSource& CurrentHostNameSource()
{
    static HostProcessNameSource source;
    return source;
}
} // namespace

void SetStandaloneBuild(bool bStandalone)
{
    g_bStandaloneBuild = bStandalone;
}

bool IsStandaloneBuild()
{
    return g_bStandaloneBuild;
}

juce::String GetHostProcessName()
{
    // An empty source falls back to the host application's file path.
    if (const auto& source = CurrentHostNameSource())
        return source();
    return juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFileNameWithoutExtension();
}

HostProcessNameSource SetHostProcessNameSource(HostProcessNameSource source)
{
    auto previous = std::move(CurrentHostNameSource());
    CurrentHostNameSource() = std::move(source);
    return previous;
}
