// A dialog window that shows a borrowed component modally, centred on the
// screen and above every other window, and hands it back undeleted. Its close
// button hides it, which ends the modal loop with 0.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CQELModalDialogWindow : public juce::DialogWindow
{
public:
    CQELModalDialogWindow(const juce::String& title, juce::Colour background, bool bEscapeKeyCloses);

    void closeButtonPressed() override;

    // The content's modal result: 0 when the window was closed, else what the
    // content passed to exitModalState. The content stays the caller's.
    static int RunModal(const juce::String& title, juce::Component& content, juce::Colour background,
                        bool bEscapeKeyCloses, bool bResizable, bool bCornerResizer);
};
