#include "qel/log/qel_launcher.h"

#include <atomic>

namespace
{
bool LaunchWithSystem(const juce::String& strTarget, bool bIsUrl)
{
    return bIsUrl ? juce::URL(strTarget).launchInDefaultBrowser() : juce::File(strTarget).startAsProcess();
}

std::atomic<LaunchFunction> g_pfnLaunch{&LaunchWithSystem};
}

LaunchFunction SetLaunchFunction(LaunchFunction pfnLaunch)
{
    return g_pfnLaunch.exchange(pfnLaunch != nullptr ? pfnLaunch : &LaunchWithSystem);
}

bool LaunchDocument(const juce::File& file)
{
    return g_pfnLaunch.load()(file.getFullPathName(), false);
}

bool LaunchWebPage(const juce::URL& url)
{
    return g_pfnLaunch.load()(url.toString(true), true);
}
