#include "qel/log/qel_messagebox.h"

#include "qel/core/qel_identity.h"
#include "qel/gui/ModalHook.h"
#include "qel/log/qel_language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>

namespace
{
const char kszOkButton[] = "OK";

// How many host calls the thread is inside.
thread_local int t_cHostCalls = 0;

// Written as data: a path in the text may hold '%'.
void PrintLine(std::FILE* pStream, const juce::String& strText)
{
    std::fputs(strText.toRawUTF8(), pStream);
    std::fputc('\n', pStream);
    std::fflush(pStream);
}

// What the framework's box shows, where no box can be shown.
void PrintInsteadOfBox(const juce::String& strTitle, const juce::String& strText)
{
    PrintLine(stderr, strTitle + ": " + strText);
}

// JUCE's alert window needs a message loop and a screen to place itself on;
// a plug-in scanner or a headless render has neither.
bool CanShowBox()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void ShowFrameworkBox(const juce::String& strTitle, const juce::String& strText)
{
    if (!CanShowBox())
    {
        PrintInsteadOfBox(strTitle, strText);
        return;
    }
    const std::unique_ptr<juce::AlertWindow> pBox(juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        strTitle, strText, kszOkButton, {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    RunModalLoop(*pBox);
}

std::atomic<MessageBoxFunction> g_pfnShowMessageBox{&ShowFrameworkBox};

void Show(const juce::String& strText)
{
    const juce::String strTitle = juce::String::fromUTF8(g_ProductIdentity.szName);
    // Taken now: a box posted for later is shown by the function that was
    // installed when it was asked for.
    const MessageBoxFunction pfnShow = g_pfnShowMessageBox.load();
    auto* pMessageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (pMessageManager == nullptr || (t_cHostCalls == 0 && pMessageManager->isThisTheMessageThread()))
    {
        pfnShow(strTitle, strText);
        return;
    }
    if (!juce::MessageManager::callAsync([pfnShow, strTitle, strText] { pfnShow(strTitle, strText); }))
        PrintInsteadOfBox(strTitle, strText);
}
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction pfnShow)
{
    return g_pfnShowMessageBox.exchange(pfnShow != nullptr ? pfnShow : &ShowFrameworkBox);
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
        PrintLine(stdout, juce::String::fromUTF8(szText));
}

void LogMessageWithArgument(int iId, const juce::String& strArgument)
{
    if (const char* szText = GetLanguageString(iId))
        PrintLine(stdout, juce::String::fromUTF8(szText).replace("@@", strArgument));
}

CHostCallScope::CHostCallScope()
{
    ++t_cHostCalls;
}

CHostCallScope::~CHostCallScope()
{
    --t_cHostCalls;
}
