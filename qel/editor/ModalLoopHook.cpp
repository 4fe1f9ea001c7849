/*
 * Holds one program-wide runner in a function-local static. RunModalLoop uses that runner when one
 * is set, and JUCE's own loop otherwise.
 */
#include "qel/editor/ModalLoopHook.h"

namespace
{
ModalLoopRunner& CurrentRunner()
{
    static ModalLoopRunner runner;
    return runner;
}
} // namespace

int RunModalLoop(juce::Component& modalComponent)
{
    if (const auto& runner = CurrentRunner())
        return runner(modalComponent);
    return modalComponent.runModalLoop();
}

ModalLoopRunner SetModalLoopRunner(ModalLoopRunner runner)
{
    auto previous = std::move(CurrentRunner());
    CurrentRunner() = std::move(runner);
    return previous;
}
