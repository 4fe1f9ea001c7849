// Every popup menu of the editor runs through this one hook, so the way a
// menu is shown can be replaced (tests read the built menu and choose an
// item without a person or a display).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Shows the menu and returns the chosen item id, or 0 when it was dismissed.
using PopupMenuRunner = std::function<int(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;

// Message thread. By default a synchronous juce::PopupMenu::showMenu.
int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

// Installs a runner (null restores the default) and returns the one before.
PopupMenuRunner SetPopupMenuRunner(PopupMenuRunner runner);
