#include "qel/log/qel_messagebox.h"

#include "qel/core/qel_identity.h"
#include "qel/gui/ModalHook.h"
#include "qel/log/qel_language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace
{
const char kszOkButton[] = "OK";

// How many host calls the thread is inside.
thread_local int t_cHostCalls = 0;

// How many places for boxes exist.
std::atomic<int> g_cPlaces{0};

// A box asked for and not yet shown, with the function that was installed
// when it was asked for.
struct SWaitingBox
{
    MessageBoxFunction pfnShow = nullptr;
    juce::String strText;
};

// Guards the waiting boxes and the text of the box that is up; held only to
// read or change them, never while a box is shown.
juce::CriticalSection g_BoxLock;
std::vector<SWaitingBox> g_vWaiting;
juce::String g_strShowing;
// Set on the message thread while a box is up.
std::atomic<bool> g_bBoxUp{false};

// Written as data in one piece (a path in the text may hold '%'), so that
// lines printed from several threads do not mix.
void PrintLine(std::FILE* pStream, const juce::String& strText)
{
    std::fputs((strText + "\n").toRawUTF8(), pStream);
    std::fflush(pStream);
}

juce::String Title()
{
    return juce::String::fromUTF8(g_ProductIdentity.szName);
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
        return;
    const std::unique_ptr<juce::AlertWindow> pBox(juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        strTitle, strText, kszOkButton, {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
    RunModalLoop(*pBox);
}

std::atomic<MessageBoxFunction> g_pfnShowMessageBox{&ShowFrameworkBox};

// Without a message manager there is no message loop at all, and the
// caller's thread is the only one.
bool IsMessageThread()
{
    auto* pMessageManager = juce::MessageManager::getInstanceWithoutCreating();
    return pMessageManager == nullptr || pMessageManager->isThisTheMessageThread();
}

// Takes the next waiting box and marks its text as up; false when none waits.
bool TakeWaiting(SWaitingBox& box)
{
    const juce::ScopedLock lock(g_BoxLock);
    g_strShowing.clear();
    if (g_vWaiting.empty())
        return false;
    box = g_vWaiting.front();
    g_vWaiting.erase(g_vWaiting.begin());
    g_strShowing = box.strText;
    return true;
}

// Message thread: shows the waiting boxes one after the other while they may
// be shown. A box's modal loop runs posted messages, among them this
// function again: that call returns at once, and what it would have shown
// waits for the box that is up.
void ShowWaiting()
{
    if (g_bBoxUp.exchange(true))
        return;
    SWaitingBox box;
    while (t_cHostCalls == 0 && g_cPlaces.load() > 0 && TakeWaiting(box))
        box.pfnShow(Title(), box.strText);
    {
        const juce::ScopedLock lock(g_BoxLock);
        g_strShowing.clear();
    }
    g_bBoxUp = false;
}

// Asks the message loop to show what waits; false when no loop takes it.
bool PostShowWaiting()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::callAsync(&ShowWaiting);
}

bool AnyWaiting()
{
    const juce::ScopedLock lock(g_BoxLock);
    return !g_vWaiting.empty();
}

void Show(const juce::String& strText)
{
    PrintLine(stderr, Title() + ": " + strText);
    {
        const juce::ScopedLock lock(g_BoxLock);
        if (strText == g_strShowing)
            return;
        for (const SWaitingBox& waiting : g_vWaiting)
            if (waiting.strText == strText)
                return;
        g_vWaiting.push_back({g_pfnShowMessageBox.load(), strText});
    }
    if (t_cHostCalls == 0 && IsMessageThread())
        ShowWaiting();
    else
        PostShowWaiting();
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

// A call on the message thread may have run the loop, which then met the
// boxes asked for during the call and left them waiting: it is asked again.
// Boxes asked for on other threads were posted for the loop already.
CHostCallScope::~CHostCallScope()
{
    if (--t_cHostCalls == 0 && g_cPlaces.load() > 0 && IsMessageThread() && AnyWaiting())
        PostShowWaiting();
}

CMessageBoxPlace::CMessageBoxPlace()
{
    ++g_cPlaces;
    if (AnyWaiting())
        PostShowWaiting();
}

CMessageBoxPlace::~CMessageBoxPlace()
{
    --g_cPlaces;
}
