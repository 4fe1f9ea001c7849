// The modal dialog window: real modal loops on the test display, ended from
// inside the loop.
#include "EditorFixture.h"
#include "qel/editor/CQELModalDialogWindow.h"

namespace
{
// A plain 200 by 120 content that the dialogs borrow.
class Content : public juce::Component
{
public:
    Content() { setSize(200, 120); }
};

int RunDialog(juce::Component& content)
{
    return CQELModalDialogWindow::RunModal("Dialog", content, juce::Colours::grey, true, false, false);
}
} // namespace

// The close button and Escape end the loop with 0. The content ending its enclosing DialogWindow
// with 7 makes RunModal return 7. Each case runs exactly one loop.
TEST(ModalDialogWindow, ClosingAndEscapeEndWithZeroAndTheContentEndsWithItsOwnResult)
{
    REQUIRE_DISPLAY();
    struct Case
    {
        const char* szName;
        std::function<void(juce::Component&)> close;
        int iExpected;
    };
    const Case cases[] = {
        {"close button", [](juce::Component& w) { dynamic_cast<juce::DocumentWindow&>(w).closeButtonPressed(); }, 0},
        {"escape key", [](juce::Component& w) { w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }, 0},
        {"content",
         [](juce::Component& w) {
             FindContent<Content>(w)->findParentComponentOfClass<juce::DialogWindow>()->exitModalState(7);
         },
         7},
    };
    for (const auto& c : cases)
    {
        // A fresh ScriptedModalLoops per case, so m_cRuns counts only that case's runs.
        ScriptedModalLoops loops;
        loops.m_Action = c.close;
        Content content;
        EXPECT_EQ(RunDialog(content), c.iExpected) << c.szName;
        EXPECT_EQ(loops.m_cRuns, 1);
    }
}

// The window is always on top and centred within 1 pixel on the primary display's user area. After
// the run the content has no parent and keeps its width, so it can be shown again.
TEST(ModalDialogWindow, TheContentIsBorrowedCentredOnTheScreenAndCanRunAgain)
{
    REQUIRE_DISPLAY();
    ScriptedModalLoops loops;
    Content content;
    juce::Rectangle<int> windowBounds;
    bool bOnTop = false;
    loops.m_Action = [&](juce::Component& window) {
        windowBounds = window.getScreenBounds();
        bOnTop = window.isAlwaysOnTop();
        EXPECT_EQ(FindContent<Content>(window), &content);
        window.exitModalState(1);
    };
    EXPECT_EQ(RunDialog(content), 1);
    EXPECT_EQ(content.getParentComponent(), nullptr);
    EXPECT_TRUE(bOnTop);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR(windowBounds.getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR(windowBounds.getCentreY(), screen.getCentreY(), 1);
    EXPECT_EQ(content.getWidth(), 200);

    // A second run with the same content returns the same result and is counted as a second loop.
    EXPECT_EQ(RunDialog(content), 1);
    EXPECT_EQ(loops.m_cRuns, 2);
}
