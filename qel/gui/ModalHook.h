// Every popup menu and every modal loop of the framework (dialog windows,
// message boxes, the tempo field's modal editor) runs through one replaceable
// runner, so the way they are shown can be replaced: tests read a menu and
// choose an item, or act on a modal component and choose its result, without
// a person or a display.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class IModalRunner
{
public:
    // Shows the menu and returns the chosen item id, or 0 when it was dismissed.
    virtual int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) = 0;
    // Runs the component's modal loop and returns its modal result.
    virtual int RunModalLoop(juce::Component& modalComponent) = 0;

protected:
    ~IModalRunner() = default;
};

// Message thread, through the installed runner. The default runner shows the
// menu with a synchronous juce::PopupMenu::showMenu and runs
// juce::Component::runModalLoop.
int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);
int RunModalLoop(juce::Component& modalComponent);

// Installs a runner (null restores the default) and returns the one installed
// before, the default included: never null.
IModalRunner* SetModalRunner(IModalRunner* pRunner);
