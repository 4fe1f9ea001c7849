// Every modal loop of the editor side (dialog windows, the tempo field's
// modal editor) runs through this one hook, so tests can look at the modal
// component, act on it and choose the result without a person.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Runs the component's modal loop and returns its modal result.
using ModalLoopRunner = std::function<int(juce::Component& modalComponent)>;

// Message thread. By default juce::Component::runModalLoop.
int RunModalLoop(juce::Component& modalComponent);

// Installs a runner (null restores the default) and returns the one before.
ModalLoopRunner SetModalLoopRunner(ModalLoopRunner runner);
