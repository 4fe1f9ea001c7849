/*
 * Keeps the replaceable menu runner as a function-local static std::function; while it is empty,
 * RunPopupMenu uses the synchronous showMenu path.
 */
#include "qel/gui/PopupMenuHook.h"

namespace
{
PopupMenuRunner& CurrentRunner()
{
    static PopupMenuRunner runner;
    return runner;
}
} // namespace

int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    if (const auto& runner = CurrentRunner())
        return runner(menu, options);
    juce::PopupMenu shown(menu);
    return shown.showMenu(options);
}

PopupMenuRunner SetPopupMenuRunner(PopupMenuRunner runner)
{
    // The previous runner is moved out and returned before the new one is stored.
    auto previous = std::move(CurrentRunner());
    CurrentRunner() = std::move(runner);
    return previous;
}
