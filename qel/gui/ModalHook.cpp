/*
 * Routes popup menus and modal loops through one runner pointer, which starts at a built-in
 * default that really shows them. SetModalRunner swaps the pointer and never leaves it null.
 */
#include "qel/gui/ModalHook.h"

namespace
{
class CDefaultModalRunner : public IModalRunner
{
public:
    int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        // A copy is shown because the caller's menu is const and showMenu is called on a non-const
        // menu.
        juce::PopupMenu shown(menu);
        return shown.showMenu(options);
    }

    int RunModalLoop(juce::Component& modalComponent) override { return modalComponent.runModalLoop(); }
};

CDefaultModalRunner g_DefaultRunner;
IModalRunner* g_pRunner = &g_DefaultRunner;
} // namespace

int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    return g_pRunner->RunPopupMenu(menu, options);
}

int RunModalLoop(juce::Component& modalComponent)
{
    return g_pRunner->RunModalLoop(modalComponent);
}

IModalRunner* SetModalRunner(IModalRunner* pRunner)
{
    IModalRunner* pBefore = g_pRunner;
    // Null falls back to the default, so the two forwarders dereference g_pRunner without a check.
    g_pRunner = pRunner != nullptr ? pRunner : &g_DefaultRunner;
    return pBefore;
}
