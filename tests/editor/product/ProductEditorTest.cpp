// The product's editor built by the product's core: the framework's editor
// with its toolbar, wired both ways through the core.
#include "CoreFixture.h"
#include "WidgetRig.h"
#include "qel/editor/CQELEditorBase.h"
#include "qel/editor/CQELProgramName.h"
#include "qel/editor/EditorIds.h"
#include "qel/widget/CQELCommand.h"
#include "support/ScriptedModal.h"

TEST_F(CoreFixture, ProductEditorIsTheFrameworkEditorWiredToTheCore)
{
    auto pCore = MakeCore();
    auto* pEditor = dynamic_cast<CQELEditorBase*>(pCore->createEditorIfNeeded());
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(pEditor->getWidth(), 712);
    EXPECT_EQ(pEditor->getHeight(), 572);
    auto& widgets = pEditor->GetWidgetManager();
    auto* pName = dynamic_cast<CQELProgramName*>(widgets.FindWidget(EditorIds::kiWidgetProgramName));
    ASSERT_NE(pName, nullptr);
    char szName[24] = {};
    pCore->GetCurrentProgramName(szName);
    EXPECT_EQ(pName->GetProgramName(), juce::String::fromUTF8(szName));
    EXPECT_TRUE(pName->GetDisplayText().startsWith("1. "));

    // The File button sends its command to the core, which hands it back to
    // the editor to open the menu.
    std::vector<juce::String> vFirstItems;
    {
        CScriptedModal menus;
        menus.m_Menu = [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            juce::PopupMenu::MenuItemIterator it(menu);
            vFirstItems.push_back(it.next() ? it.getItem().text : juce::String("(empty)"));
            return 0;
        };
        auto* pFile = dynamic_cast<CQELCommand*>(widgets.FindWidget(EditorIds::kiWidgetFile));
        ASSERT_NE(pFile, nullptr);
        pFile->mouseDown(MouseAt(*pFile, 2, 2));
    }
    EXPECT_EQ(vFirstItems, std::vector<juce::String>{"New Bank"});

    // A rename typed into the program field reaches the store and comes back
    // as the core's report at the editor's next tick.
    pName->mouseUp(MouseAt(*pName, 5, 5));
    ASSERT_NE(pName->GetInlineEditor(), nullptr);
    pName->GetInlineEditor()->setText("Lead", false);
    pName->textEditorReturnKeyPressed(*pName->GetInlineEditor());
    pCore->GetCurrentProgramName(szName);
    EXPECT_STREQ(szName, "Lead");
    pEditor->timerCallback();
    EXPECT_EQ(pName->GetProgramName(), "Lead");

    pCore->editorBeingDeleted(pEditor);
    delete pEditor;
}
