// The program field: its text, inline renaming and renaming in the modal
// dialog.
#include "EditorFixture.h"
#include "WidgetRig.h"
#include "qel/editor/CProgramNameDialog.h"
#include "qel/editor/CQELProgramName.h"
#include "qel/editor/EditorPlatform.h"

namespace
{
// A bare program field, 190 by 18 pixels, attached to the fake core with programs "Init" and
// "Lead". With g_bModalPopupDialogs off, a click opens the inline editor.
class ProgramNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bModalPopupDialogs = false;
        m_Core.m_vPrograms = {"Init", "Lead"};
        m_pWidget = std::make_unique<CQELProgramName>();
        m_pWidget->setBounds(0, 0, 190, 18);
        m_Core.Attach(*m_pWidget);
        // Reads the current program's name, "Init", from the core.
        m_pWidget->RefreshValue();
    }
    void TearDown() override { g_bModalPopupDialogs = false; }

    // Returns the editor the click opened, or null if none is open.
    juce::TextEditor* OpenInline()
    {
        m_pWidget->mouseUp(MouseAt(*m_pWidget, 5, 5));
        return m_pWidget->GetInlineEditor();
    }

    EditorFakeCore m_Core;
    std::unique_ptr<CQELProgramName> m_pWidget;
};
} // namespace

// The text is the current index plus one, a dot, the name, and a "*" while the core reports a
// change. The index and mark are read from the core at each call; the name comes only from what
// was set.
TEST_F(ProgramNameTest, ShowsNumberNameAndTheModifiedMark)
{
    EXPECT_EQ(m_pWidget->GetDisplayText(), "1. Init");
    m_Core.m_bModified = true;
    EXPECT_EQ(m_pWidget->GetDisplayText(), "1. Init*");
    m_Core.m_iCurrentProgram = 1;
    m_Core.m_bModified = false;
    // The name shown is the one reported, not read at paint.
    EXPECT_EQ(m_pWidget->GetDisplayText(), "2. Init");
    m_pWidget->SetProgramName(juce::String::fromUTF8("Lead \xc3\xa9"));
    EXPECT_EQ(m_pWidget->GetDisplayText(), juce::String::fromUTF8("2. Lead \xc3\xa9"));

    // With no core the number becomes 0 while the name stays. RefreshValue then has no core to
    // read and leaves the name empty.
    m_pWidget->ClearInterfaces();
    EXPECT_EQ(m_pWidget->GetDisplayText(), juce::String::fromUTF8("0. Lead \xc3\xa9"));
    m_pWidget->RefreshValue();
    EXPECT_EQ(m_pWidget->GetProgramName(), "");
}

// Checks white in the middle at (95, 9) and a frame colour at each end of row 9: 0x343434 on the
// left edge and 0x202020 at x 180. It also needs at least one pixel below half brightness within x
// 4 to 59, y 3 to 14.
TEST_F(ProgramNameTest, PaintsTheTextOnWhiteInsideTheFrame)
{
    const juce::Image image = PaintWidget(*m_pWidget);
    EXPECT_EQ(image.getPixelAt(95, 9), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(0, 9).getARGB(), 0xff343434u);
    EXPECT_EQ(image.getPixelAt(180, 9).getARGB(), 0xff202020u);
    // Some glyph ink in the text area.
    bool bInk = false;
    for (int x = 4; x < 60 && !bInk; ++x)
        for (int y = 3; y < 15 && !bInk; ++y)
            bInk = image.getPixelAt(x, y).getBrightness() < 0.5f;
    EXPECT_TRUE(bInk);
}

// Return and focus loss commit only a name that differs from the one opened, and Escape never
// commits. An empty text counts as changed and logs "Rename ". The editor covers 190 by 17 of the
// 190 by 18 field and is gone after each ending.
TEST_F(ProgramNameTest, InlineRenamingCommitsOnlyAChangedNameOnReturnOrFocusLoss)
{
    struct Case
    {
        const char* szName;
        const char* szTyped;
        void (CQELProgramName::*end)(juce::TextEditor&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"return unchanged", "Init", &CQELProgramName::textEditorReturnKeyPressed, {}},
        {"return changed", "Pad", &CQELProgramName::textEditorReturnKeyPressed, {"Rename Pad"}},
        {"escape", "Pad", &CQELProgramName::textEditorEscapeKeyPressed, {}},
        {"focus lost", "Lead", &CQELProgramName::textEditorFocusLost, {"Rename Lead"}},
        {"empty", "", &CQELProgramName::textEditorFocusLost, {"Rename "}},
    };
    for (const auto& c : cases)
    {
        m_Core.m_vLog.clear();
        juce::TextEditor* pEditor = OpenInline();
        ASSERT_NE(pEditor, nullptr) << c.szName;
        EXPECT_EQ(pEditor->getText(), "Init");
        EXPECT_EQ(pEditor->getBounds(), juce::Rectangle<int>(0, 0, 190, 17));
        pEditor->setText(c.szTyped, false);
        (m_pWidget.get()->*c.end)(*pEditor);
        EXPECT_EQ(m_pWidget->GetInlineEditor(), nullptr) << c.szName;
        EXPECT_EQ(m_Core.m_vLog, c.expected) << c.szName;
        // The shown name waits for the core's report.
        EXPECT_EQ(m_pWidget->GetProgramName(), "Init");
    }
}

// A second click while the editor is open leaves that same editor as the widget's only child.
TEST_F(ProgramNameTest, ASecondClickKeepsTheOneEditor)
{
    juce::TextEditor* pEditor = OpenInline();
    ASSERT_NE(pEditor, nullptr);
    m_pWidget->mouseUp(MouseAt(*m_pWidget, 50, 5));
    EXPECT_EQ(m_pWidget->GetInlineEditor(), pEditor);
    EXPECT_EQ(m_pWidget->getNumChildComponents(), 1);
}

// Typing and pasting into either name field stop at the 23 bytes a program
// slot keeps, never inside a character.
TEST_F(ProgramNameTest, TypingInEitherFieldStopsAtWhatASlotHolds)
{
    // Worked limits: 26 letters keep 23. 21 letters plus two é (2 bytes each) reach 23 with one é.
    // 21 letters plus € (3 bytes) would make 24, so € is dropped.
    struct Case
    {
        const char* szBefore;
        const char* szTyped;
        const char* szExpected;
    };
    const Case cases[] = {
        {"", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvw"},
        // 21 bytes of ASCII leave room for one two-byte character, not two.
        {"abcdefghijklmnopqrstu", "\xc3\xa9\xc3\xa9", "abcdefghijklmnopqrstu\xc3\xa9"},
        // A three-byte character does not fit into the last two bytes.
        {"abcdefghijklmnopqrstu", "\xe2\x82\xac", "abcdefghijklmnopqrstu"},
    };
    CProgramNameDialog dialog("Init");
    juce::TextEditor* pInline = OpenInline();
    ASSERT_NE(pInline, nullptr);
    // The same three cases run in the inline editor and then in the dialog's editor.
    for (juce::TextEditor* pEditor : {pInline, &dialog.GetEditor()})
        for (const auto& c : cases)
        {
            pEditor->setText(juce::String::fromUTF8(c.szBefore), false);
            pEditor->moveCaretToEnd();
            pEditor->insertTextAtCaret(juce::String::fromUTF8(c.szTyped));
            EXPECT_EQ(pEditor->getText(), juce::String::fromUTF8(c.szExpected))
                << (pEditor == pInline ? "inline: " : "dialog: ") << c.szTyped;
        }
}

// setText puts all 24 bytes in directly, so the cut happens at commit. Cutting at 23 bytes would
// end inside é, so the name is cut back to the 22 letters.
TEST_F(ProgramNameTest, ALongerNameIsCutAtACharacterBoundaryWhenCommitted)
{
    REQUIRE_DISPLAY();
    g_bModalPopupDialogs = true;
    ScriptedModalLoops loops;
    loops.m_Action = [](juce::Component& window) {
        auto* pDialog = FindContent<CProgramNameDialog>(window);
        // 22 ASCII bytes and a two-byte character: 24 bytes in all.
        pDialog->GetEditor().setText(juce::String::fromUTF8("abcdefghijklmnopqrstuv\xc3\xa9"), false);
        pDialog->buttonClicked(&pDialog->GetOKButton());
    };
    // With dialogs on, the click runs the dialog in a modal loop and returns once the action has
    // closed it.
    m_pWidget->mouseUp(MouseAt(*m_pWidget, 5, 5));
    EXPECT_EQ(m_Core.m_vLog, std::vector<std::string>{"Rename abcdefghijklmnopqrstuv"});
}

// OK and Return commit a changed name, while OK unchanged, Cancel, Escape and the close button
// commit nothing. The window is titled "Program Name", the dialog opens with the current name, and
// no inline editor is left afterwards.
TEST_F(ProgramNameTest, TheModalDialogCommitsOnlyAnAcceptedChangedName)
{
    REQUIRE_DISPLAY();
    g_bModalPopupDialogs = true;
    struct Case
    {
        const char* szName;
        std::function<void(CProgramNameDialog&, juce::Component& window)> act;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"OK with a new name",
         [](CProgramNameDialog& d, juce::Component&) {
             d.GetEditor().setText("Pad", false);
             d.buttonClicked(&d.GetOKButton());
         },
         {"Rename Pad"}},
        {"return in the editor",
         [](CProgramNameDialog& d, juce::Component&) {
             d.GetEditor().setText("Bass", false);
             d.textEditorReturnKeyPressed(d.GetEditor());
         },
         {"Rename Bass"}},
        {"OK unchanged", [](CProgramNameDialog& d, juce::Component&) { d.buttonClicked(&d.GetOKButton()); }, {}},
        {"Cancel",
         [](CProgramNameDialog& d, juce::Component&) {
             d.GetEditor().setText("Pad", false);
             d.buttonClicked(&d.GetCancelButton());
         },
         {}},
        {"escape in the editor",
         [](CProgramNameDialog& d, juce::Component&) {
             d.GetEditor().setText("Pad", false);
             d.textEditorEscapeKeyPressed(d.GetEditor());
         },
         {}},
        {"close button",
         [](CProgramNameDialog& d, juce::Component& window) {
             d.GetEditor().setText("Pad", false);
             dynamic_cast<juce::DocumentWindow&>(window).closeButtonPressed();
         },
         {}},
    };
    for (const auto& c : cases)
    {
        m_Core.m_vLog.clear();
        ScriptedModalLoops loops;
        juce::String strTitle;
        loops.m_Action = [&](juce::Component& window) {
            strTitle = window.getName();
            auto* pDialog = FindContent<CProgramNameDialog>(window);
            // A failed ASSERT here only leaves the lambda; the loop is then ended by the safety
            // timer.
            ASSERT_NE(pDialog, nullptr);
            EXPECT_EQ(pDialog->GetEditor().getText(), "Init");
            c.act(*pDialog, window);
        };
        m_pWidget->mouseUp(MouseAt(*m_pWidget, 5, 5));
        EXPECT_EQ(loops.m_cRuns, 1) << c.szName;
        EXPECT_EQ(strTitle, "Program Name");
        EXPECT_EQ(m_Core.m_vLog, c.expected) << c.szName;
        EXPECT_EQ(m_pWidget->GetInlineEditor(), nullptr);
    }
}

// The host (or a MIDI program change) selects another program while a rename
// is open: the field then shows the new program's name, and finishing the
// rename, with the text as it was opened or typed over, renames nothing.
TEST_F(ProgramNameTest, AProgramChangeWhileRenamingLeavesEveryNameAsItWas)
{
    // changeProgram stands for the core's report arriving mid-rename: the current index moves to 1
    // and the field is told "Lead".
    REQUIRE_DISPLAY();
    const auto changeProgram = [this] {
        m_Core.m_iCurrentProgram = 1;
        // What the editor does with the core's report at its next tick.
        m_pWidget->SetProgramName("Lead");
    };
    struct Case
    {
        const char* szName;
        bool bDialog;
        const char* szTyped; // null: the text is left as it opened
        void (CQELProgramName::*end)(juce::TextEditor&);
    };
    const Case cases[] = {
        {"inline, return, untouched", false, nullptr, &CQELProgramName::textEditorReturnKeyPressed},
        {"inline, focus lost, untouched", false, nullptr, &CQELProgramName::textEditorFocusLost},
        {"inline, return, typed", false, "Pad", &CQELProgramName::textEditorReturnKeyPressed},
        {"dialog, OK, untouched", true, nullptr, nullptr},
        {"dialog, OK, typed", true, "Pad", nullptr},
    };
    for (const auto& c : cases)
    {
        // Each case starts again on program 0 named "Init", with an empty log.
        m_Core.m_iCurrentProgram = 0;
        m_pWidget->SetProgramName("Init");
        m_Core.m_vLog.clear();
        g_bModalPopupDialogs = c.bDialog;
        if (c.bDialog)
        {
            ScriptedModalLoops loops;
            loops.m_Action = [&](juce::Component& window) {
                auto* pDialog = FindContent<CProgramNameDialog>(window);
                ASSERT_NE(pDialog, nullptr);
                // The program changes while the dialog is open, before the text is set and OK is
                // pressed.
                changeProgram();
                if (c.szTyped != nullptr)
                    pDialog->GetEditor().setText(c.szTyped, false);
                pDialog->buttonClicked(&pDialog->GetOKButton());
            };
            m_pWidget->mouseUp(MouseAt(*m_pWidget, 5, 5));
            EXPECT_EQ(loops.m_cRuns, 1) << c.szName;
        }
        else
        {
            juce::TextEditor* pEditor = OpenInline();
            ASSERT_NE(pEditor, nullptr) << c.szName;
            changeProgram();
            if (c.szTyped != nullptr)
                pEditor->setText(c.szTyped, false);
            (m_pWidget.get()->*c.end)(*pEditor);
            EXPECT_EQ(m_pWidget->GetInlineEditor(), nullptr) << c.szName;
        }
        // Nothing is renamed, and the field keeps the name of the program now current.
        EXPECT_TRUE(m_Core.m_vLog.empty()) << c.szName;
        EXPECT_EQ(m_pWidget->GetProgramName(), "Lead") << c.szName;
    }

    // Back on the program the rename began on, a typed name still lands there.
    m_Core.m_iCurrentProgram = 0;
    m_pWidget->SetProgramName("Init");
    m_Core.m_vLog.clear();
    g_bModalPopupDialogs = false;
    juce::TextEditor* pEditor = OpenInline();
    ASSERT_NE(pEditor, nullptr);
    // The program goes to 1 and back to 0 before Return. With the program the rename opened on
    // current again, the typed name is committed.
    changeProgram();
    m_Core.m_iCurrentProgram = 0;
    m_pWidget->SetProgramName("Init");
    pEditor->setText("Pad", false);
    m_pWidget->textEditorReturnKeyPressed(*pEditor);
    EXPECT_EQ(m_Core.m_vLog, std::vector<std::string>{"Rename Pad"});
}

// The host destroys the widget while its dialog's loop runs; pressing OK afterwards logs nothing.
TEST_F(ProgramNameTest, AWidgetDeletedWhileItsDialogIsOpenCommitsNothing)
{
    REQUIRE_DISPLAY();
    g_bModalPopupDialogs = true;
    ScriptedModalLoops loops;
    loops.m_Action = [this](juce::Component& window) {
        auto* pDialog = FindContent<CProgramNameDialog>(window);
        pDialog->GetEditor().setText("Pad", false);
        // The host closes the editor while the dialog is open.
        m_pWidget.reset();
        pDialog->buttonClicked(&pDialog->GetOKButton());
    };
    // A raw pointer is kept for the call because the action resets m_pWidget before mouseUp
    // returns.
    CQELProgramName* pWidget = m_pWidget.get();
    pWidget->mouseUp(MouseAt(*pWidget, 5, 5));
    EXPECT_EQ(m_pWidget, nullptr);
    EXPECT_TRUE(m_Core.m_vLog.empty());
}

// In the 250 by 100 dialog the editor spans x 10 to 240. OK (98 to 164) and Cancel (174 to 240)
// sit 10 pixels apart, ending at the editor's right edge. The result is empty before any button is
// pressed.
TEST(ProgramNameDialog, LaysOutItsChildrenAtTheirPlaces)
{
    CProgramNameDialog dialog("Init");
    EXPECT_EQ(dialog.getWidth(), 250);
    EXPECT_EQ(dialog.getHeight(), 100);
    EXPECT_EQ(dialog.GetEditor().getBounds(), juce::Rectangle<int>(10, 30, 230, 25));
    EXPECT_EQ(dialog.GetOKButton().getBounds(), juce::Rectangle<int>(98, 66, 66, 24));
    EXPECT_EQ(dialog.GetCancelButton().getBounds(), juce::Rectangle<int>(174, 66, 66, 24));
    EXPECT_EQ(dialog.GetResult(), "");
}
