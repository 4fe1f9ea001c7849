// The manual that Help opens: found in the build tree and in an installed
// prefix, and naming every control, value and menu item as the program
// shows them.
#include "PanelFixture.h"

#include "qel/editor/CApplicationMenuBar.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/log/qel_language.h"
#include "qel/plugin/qel_manual.h"
#include "support/ScriptedModal.h"

#include <string>
#include <vector>

namespace
{
const juce::File kBuildTree(VELTO_BUILD_DIR);
const juce::File kManualSource(VELTO_MANUAL_SOURCE);

// The texts of a menu's items, submenus included.
void AddItemTexts(const juce::PopupMenu& menu, juce::StringArray& texts)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (!it.getItem().isSeparator && it.getItem().text.isNotEmpty())
            texts.add(it.getItem().text);
}

// A value text that is a plain number, with or without its unit.
bool IsNumber(const juce::String& strText)
{
    return strText.trimCharactersAtEnd("abcdefghijklmnopqrstuvwxyz %").containsOnly("+-.0123456789");
}
}

// The build tree keeps the manual where an install puts it, so the programs
// built there find it; an install of the manual puts it where an installed
// program finds it.
TEST_F(CoreFixture, TheManualIsFoundInTheBuildTreeAndInAnInstalledPrefix)
{
    const juce::File built = FindManual(kBuildTree.getChildFile("bin/Velto"));
    ASSERT_TRUE(built.existsAsFile()) << built.getFullPathName();
    EXPECT_TRUE(built.isAChildOf(kBuildTree));
    EXPECT_EQ(built.getFileName(), "Velto Manual.html");
    EXPECT_EQ(built.loadFileAsString(), kManualSource.loadFileAsString());
    EXPECT_EQ(FindManual(kBuildTree.getChildFile("plugins/Velto.so")), built);

    const juce::File prefix = m_Home.getChildFile("prefix");
    juce::ChildProcess install;
    ASSERT_TRUE(install.start(juce::StringArray{VELTO_CMAKE_COMMAND, "--install", kBuildTree.getFullPathName(),
                                                "--component", "manual", "--prefix", prefix.getFullPathName()}));
    const juce::String strOutput = install.readAllProcessOutput();
    ASSERT_EQ(install.getExitCode(), 0u) << strOutput;
    const juce::File installed = FindManual(prefix.getChildFile("bin/Velto"));
    ASSERT_TRUE(installed.isAChildOf(prefix)) << installed.getFullPathName();
    EXPECT_EQ(installed.getRelativePathFrom(prefix), built.getRelativePathFrom(kBuildTree));
    EXPECT_EQ(installed.loadFileAsString(), kManualSource.loadFileAsString());
}

// Every name on the panel, every host parameter (a delay line's as DelayN),
// every named value of a stepped parameter, every toolbar button and every
// item of the toolbar's menus and the standalone menu bar is in the manual,
// as the program writes it.
TEST_F(PanelFixture, TheManualNamesEveryControlValueAndMenuItem)
{
    SetStandaloneBuild(true);
    OpenEditor();
    juce::StringArray texts;
    for (const PanelWidget& widget : g_rgPanelWidgets)
        texts.add(widget.szName);
    for (const PanelSection& section : g_rgPanelSections)
        texts.add(section.szTitle);
    for (juce::AudioProcessorParameter* pParameter : m_pCore->getParameters())
    {
        const juce::String strName = pParameter->getName(64);
        texts.add("<code>" + strName.replace("Delay1", "DelayN").replace("Delay2", "DelayN").replace("Delay3", "DelayN")
                  + "</code>");
        const int cSteps = pParameter->getNumSteps();
        if (cSteps < 2 || cSteps > 32)
            continue;
        for (int i = 0; i < cSteps; ++i)
        {
            const float fValue = static_cast<float>(i) / static_cast<float>(cSteps - 1);
            const juce::String strText = pParameter->getText(fValue, 64);
            if (!IsNumber(strText))
                texts.add(strText);
        }
    }
    for (int iButtonText : {10011, 10012, 10013, 10014, 10015})
        texts.add(juce::String::fromUTF8(GetLanguageString(iButtonText)));
    {
        CScriptedModal modal;
        int cMenus = 0;
        modal.m_Menu = [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            ++cMenus;
            AddItemTexts(menu, texts);
            return 0;
        };
        for (int iMenuButton : {100007, 100016})
            EXPECT_TRUE(m_pEditor->HandleCommand(iMenuButton, 0));
        EXPECT_EQ(cMenus, 2);
    }
    CApplicationMenuBar& bar = CApplicationMenuBar::GetInstance();
    const juce::StringArray menuNames = bar.getMenuBarNames();
    EXPECT_EQ(menuNames.size(), 4);
    for (int i = 0; i < menuNames.size(); ++i)
    {
        texts.add(menuNames[i]);
        AddItemTexts(bar.getMenuForIndex(i, menuNames[i]), texts);
    }
    texts.removeDuplicates(false);

    const juce::String strManual = kManualSource.loadFileAsString();
    for (const juce::String& strText : texts)
    {
        const juce::String strEscaped = strText.startsWith("<code>")
                                          ? strText
                                          : strText.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
        EXPECT_TRUE(strManual.contains(strEscaped)) << strText;
    }
    CloseEditor();
    SetStandaloneBuild(false);
}
