/*
 * Shows a caller's component modally in a dialog window that lives on the stack. RunModal builds
 * the window, lends it the content, centres and raises it, runs the modal loop, and detaches the
 * content before the window is destroyed.
 */
#include "qel/editor/CQELModalDialogWindow.h"

#include "qel/gui/ModalHook.h"

CQELModalDialogWindow::CQELModalDialogWindow(const juce::String& title, juce::Colour background,
                                             bool bEscapeKeyCloses)
    : juce::DialogWindow(title, background, bEscapeKeyCloses, true)
{
}

void CQELModalDialogWindow::closeButtonPressed()
{
    setVisible(false);
}

int CQELModalDialogWindow::RunModal(const juce::String& title, juce::Component& content, juce::Colour background,
                                    bool bEscapeKeyCloses, bool bResizable, bool bCornerResizer)
{
    CQELModalDialogWindow window(title, background, bEscapeKeyCloses);
    // Passing true sizes the window to the content, and the centring on the next line reads that
    // size.
    window.setContentNonOwned(&content, true);
    window.centreAroundComponent(nullptr, window.getWidth(), window.getHeight());
    window.setResizable(bResizable, bCornerResizer);
    window.setAlwaysOnTop(true);
    window.toFront(true);
    const int iResult = RunModalLoop(window);
    // Detaching here, before the window goes out of scope, keeps the window from touching the
    // caller's component as it is destroyed.
    window.clearContentComponent();
    return iResult;
}
