#include "qel/log/qel_messagebox.h"

#include "qel/core/qel_types.h"
#include "qel/log/qel_language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>

namespace
{
void ShowNativeBox(const juce::String& strTitle, const juce::String& strText)
{
    juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, strTitle, strText);
}

std::atomic<MessageBoxFunction> g_pfnShowMessageBox{&ShowNativeBox};

void Show(const juce::String& strText)
{
    g_pfnShowMessageBox.load()(juce::String::fromUTF8(g_szProductName), strText);
}

void Log(const juce::String& strText)
{
    // Written as data: a path in the text may hold '%'.
    std::fputs(strText.toRawUTF8(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction pfnShow)
{
    return g_pfnShowMessageBox.exchange(pfnShow != nullptr ? pfnShow : &ShowNativeBox);
}

void ShowMessage(int iId)
{
    if (const char* szText = GetLanguageString(iId))
        Show(juce::String::fromUTF8(szText));
}

void ShowMessageWithArgument(int iId, const juce::String& strArgument)
{
    if (const char* szText = GetLanguageString(iId))
        Show(juce::String::fromUTF8(szText).replace("@@", strArgument));
}

void LogMessage(int iId)
{
    if (const char* szText = GetLanguageString(iId))
        Log(juce::String::fromUTF8(szText));
}

void LogMessageWithArgument(int iId, const juce::String& strArgument)
{
    if (const char* szText = GetLanguageString(iId))
        Log(juce::String::fromUTF8(szText).replace("@@", strArgument));
}
