// The toolbar's widgets and geometry, the four popup menus in both forms,
// the menu bar and the application menu bar of the standalone window.
#include "EditorFixture.h"
#include "RecordingApplication.h"
#include "WidgetRig.h"
#include "qel/editor/CApplicationMenuBar.h"
#include "qel/editor/EditorIds.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"

using Lines = std::vector<std::string>;

namespace
{
// One built widget as the test sees it; comparing whole vectors of these reports the first place
// where the built toolbar differs.
struct Placed
{
    int iWidgetID;
    int iParentID; // -1: the editor itself
    juce::Rectangle<int> bounds;
    bool operator==(const Placed& other) const
    {
        return iWidgetID == other.iWidgetID && iParentID == other.iParentID && bounds == other.bounds;
    }
};

// Lets gtest print a Placed value in failure messages.
std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << p.iWidgetID << " in " << p.iParentID << " at " << p.bounds.toString();
}

// Expected widgets in creation order: the editor area 100000, the top bar 100001 and the bottom
// bar 100002, each followed by their children, with id 0 for unnamed widgets such as the one-pixel
// separators and the 18 by 18 container.
std::vector<Placed> Toolbar(bool bStandalone)
{
    std::vector<Placed> v = {
        {100000, -1, {0, 0, 712, 572}},      {100001, 100000, {1, 1, 710, 22}},   {0, 100001, {28, 0, 1, 22}},
        {100007, 100001, {3, 3, 24, 16}},    {100008, 100001, {31, 2, 190, 18}},  {100009, 100001, {204, 2, 15, 18}},
        {100005, 100001, {224, 3, 15, 16}},  {100006, 100001, {239, 3, 15, 16}},  {0, 100001, {257, 0, 1, 22}},
        {100033, 100001, {260, 3, 30, 16}},  {100003, 100001, {290, 3, 35, 16}},  {100004, 100001, {325, 3, 50, 16}},
        {0, 100001, {377, 0, 1, 22}},        {100016, 100001, {380, 3, 42, 16}},  {100002, 100000, {1, 549, 710, 22}},
        {100022, 100002, {676, 6, 26, 11}},  {0, 100002, {657, 2, 18, 18}},       {0, 100002, {655, 0, 1, 22}},
        {100024, 100002, {635, 2, 18, 18}},  {0, 100002, {633, 0, 1, 22}},
    };
    // The standalone form's extra widget and its separator are created last, so they are appended
    // after every other entry.
    if (bStandalone)
    {
        v.push_back({100021, 100002, {591, 3, 40, 16}});
        v.push_back({0, 100002, {588, 0, 1, 22}});
    }
    return v;
}

// Adds to the editor fixture a helper that drives one toolbar menu through the scripted menus.
class MenusTest : public EditorTest
{
protected:
    // Presses the menu button and returns the menu it showed. The choice
    // reaches the core only after the button's command has returned.
    Lines Open(int iButtonID, int iChoice = 0)
    {
        ScriptedMenus menus;
        // Choice 0 dismisses the menu, so the cases below expect nothing to reach the core.
        menus.m_iChoice = iChoice;
        m_Core.m_vLog.clear();
        // The command is handled, yet nothing is logged until posted messages run.
        EXPECT_TRUE(m_pEditor->HandleCommand(iButtonID, 0));
        EXPECT_TRUE(m_Core.m_vLog.empty());
        RunPostedMessages();
        // Any count other than exactly one shown menu yields a marker line, so the comparison
        // fails with readable output.
        if (menus.m_vShown.size() != 1)
            return {"(not shown)"};
        // The menu is shown against the widget of the pressed button.
        EXPECT_EQ(menus.m_vTargets[0], m_pEditor->GetWidgetManager().FindWidget(iButtonID));
        return menus.m_vShown[0];
    }
};
} // namespace

TEST_F(MenusTest, TheToolbarIsBuiltInOrderAtItsPlacesInBothForms)
{
    for (const bool bStandalone : {false, true})
    {
        // Set before MakeEditor so the new editor is built in that form.
        SetStandaloneBuild(bStandalone);
        MakeEditor();
        auto& widgets = m_pEditor->GetWidgetManager();
        std::vector<Placed> built;
        for (int i = 0; i < widgets.GetWidgetCount(); ++i)
        {
            CQELWidget* pWidget = widgets.GetQELWidgetAt(i);
            // The editor area's parent is not a widget, which gives it the parent id -1.
            auto* pParent = dynamic_cast<CQELWidget*>(pWidget->getParentComponent());
            built.push_back({pWidget->GetWidgetID(), pParent != nullptr ? pParent->GetWidgetID() : -1,
                             pWidget->getBounds()});
            EXPECT_TRUE(pWidget->isVisible());
            // Every toolbar widget has parameter index 0.
            EXPECT_EQ(pWidget->GetParameterIndex(), 0);
        }
        EXPECT_EQ(built, Toolbar(bStandalone)) << bStandalone;

        // Later widgets lie above earlier ones: each bar's children are in
        // the order of creation.
        for (const int iBarID : {100001, 100002})
        {
            juce::Component* pBar = widgets.FindWidget(iBarID);
            std::vector<juce::Component*> created;
            for (int i = 0; i < widgets.GetWidgetCount(); ++i)
                if (widgets.GetWidgetAt(i)->getParentComponent() == pBar)
                    created.push_back(widgets.GetWidgetAt(i));
            const auto& children = pBar->getChildren();
            EXPECT_EQ(std::vector<juce::Component*>(children.begin(), children.end()), created) << iBarID;
        }

        // Every unnamed container shows either the separator or the load symbol image.
        for (int i = 0; i < widgets.GetWidgetCount(); ++i)
            if (auto* pContainer = dynamic_cast<CQELContainer*>(widgets.GetQELWidgetAt(i));
                pContainer != nullptr && pContainer->GetWidgetID() == 0)
            {
                EXPECT_TRUE(pContainer->GetImage() == fid_separator || pContainer->GetImage() == fid_dspLoadSymbol);
            }
        // The MIDI indicator starts with its idle image.
        EXPECT_EQ(Find<CQELContainer>(100024)->GetImage(), fid_midiIdle);
    }
}

// Menu buttons send their command on press and the others on release, even when released at (300,
// 300) outside the button; in both cases exactly one command is logged.
TEST_F(MenusTest, MenuButtonsSendOnPressTheOthersOnReleaseEvenOutside)
{
    MakeEditor();
    struct Case
    {
        int iButtonID;
        bool bOnPress;
    };
    const Case cases[] = {{100007, true}, {100009, true}, {100005, false}, {100006, false},
                          {100033, true}, {100003, false}, {100004, true}, {100016, true}};
    for (const auto& c : cases)
    {
        auto* pButton = Find<CQELCommand>(c.iButtonID);
        ASSERT_NE(pButton, nullptr);
        m_Core.m_vLog.clear();
        pButton->mouseDown(MouseAt(*pButton, 2, 2));
        EXPECT_EQ(m_Core.m_vLog.size(), c.bOnPress ? 1u : 0u) << c.iButtonID;
        pButton->mouseUp(MouseAt(*pButton, 300, 300));
        EXPECT_EQ(m_Core.m_vLog, Lines{"Command " + std::to_string(c.iButtonID) + " 0"}) << c.iButtonID;
    }
}

// The recent files are added c, b, a, so a.xml is the most recent and gets item 6; choosing item
// 7, the second recent file, sends the open-recent command with index 1.
TEST_F(MenusTest, TheFileMenuListsTheRecentFilesAfterASeparatorOnlyWhenThereAreAny)
{
    MakeEditor();
    const Lines fixed = {"1 New Bank", "2 New Program", "-", "3 Open...", "4 Save Bank...", "5 Save Program..."};
    EXPECT_EQ(Open(100007), fixed);

    // Most recent first; the files need not exist.
    for (const char* szName : {"c.xml", "b.xml", "a.xml"})
        m_Core.GetRecentFiles().addFile(juce::File("/nowhere/velto").getChildFile(szName));
    Lines withRecent = fixed;
    for (const char* szLine : {"-", "6 a.xml", "7 b.xml", "8 c.xml"})
        withRecent.push_back(szLine);
    EXPECT_EQ(Open(100007), withRecent);

    struct Case
    {
        int iChoice;
        Lines expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"Command 100014 0"}},
        {2, {"Command 100015 0"}},
        {3, {"Command 100010 0"}},
        {4, {"Command 100011 0"}},
        {5, {"Command 100012 0"}},
        {7, {"Command 100013 1"}},
    };
    for (const auto& c : cases)
    {
        Open(100007, c.iChoice);
        EXPECT_EQ(m_Core.m_vLog, c.expected) << c.iChoice;
    }
}

// 24 programs, each shown as "slot. name" with the item id before it; the last name is 22 'x'
// followed by a lone two-byte lead byte, which is dropped.
TEST_F(MenusTest, ProgramListAndStoreToListEverySlotByNumberAndName)
{
    m_Core.m_vPrograms.clear();
    for (int i = 1; i <= 24; ++i)
        m_Core.m_vPrograms.push_back("P" + std::to_string(i));
    // A name the core cut inside a character shows without the broken end.
    m_Core.m_vPrograms[23] = std::string(22, 'x') + "\xc3";
    MakeEditor();
    Lines expected;
    for (int i = 1; i <= 23; ++i)
        expected.push_back(std::to_string(i) + " " + std::to_string(i) + ". P" + std::to_string(i));
    expected.push_back("24 24. " + std::string(22, 'x'));
    EXPECT_EQ(Open(100009), expected);
    EXPECT_EQ(Open(100004), expected);

    // In the program list item 3 selects program 2, one less than the item, while in the store
    // menu item 5 sends the store command with 5 itself.
    Open(100009, 3);
    EXPECT_EQ(m_Core.m_vLog, Lines{"Select 2"});
    Open(100009, 0);
    EXPECT_TRUE(m_Core.m_vLog.empty());
    Open(100004, 5);
    EXPECT_EQ(m_Core.m_vLog, Lines{"Command 100004 5"});
    Open(100004, 0);
    EXPECT_TRUE(m_Core.m_vLog.empty());
}

// The standalone form adds item 3 for audio and MIDI setup; the learn state decides which of items
// 1 and 2 is marked off; the external-link item 5 comes before About, item 4.
TEST_F(MenusTest, TheOptionsMenuInBothFormsWithLearnOffAndOn)
{
    struct Case
    {
        bool bStandalone;
        bool bLearning;
        Lines expected;
    };
    const Case cases[] = {
        {false, false,
         {"1 Start MIDI Learn", "2 (off) Stop MIDI Learn", "-", "5 Visit Harlun Website...", "-", "4 About..."}},
        {false, true,
         {"1 (off) Start MIDI Learn", "2 Stop MIDI Learn", "-", "5 Visit Harlun Website...", "-", "4 About..."}},
        {true, false,
         {"1 Start MIDI Learn", "2 (off) Stop MIDI Learn", "-", "3 Audio & MIDI Configuration...", "-",
          "5 Visit Harlun Website...", "-", "4 About..."}},
        {true, true,
         {"1 (off) Start MIDI Learn", "2 Stop MIDI Learn", "-", "3 Audio & MIDI Configuration...", "-",
          "5 Visit Harlun Website...", "-", "4 About..."}},
    };
    for (const auto& c : cases)
    {
        SetStandaloneBuild(c.bStandalone);
        MakeEditor();
        m_Core.m_bMidiLearnActive = c.bLearning;
        EXPECT_EQ(Open(100016), c.expected) << c.bStandalone << c.bLearning;
    }

    const std::pair<int, const char*> choices[] = {{1, "Command 100017 0"}, {2, "Command 100018 0"},
                                                   {3, "Command 100019 0"}, {4, "Command 100027 0"},
                                                   {5, "Command 100032 0"}};
    // These run against the last editor built, the standalone one, which is the only form with
    // item 3.
    for (const auto& [iChoice, szCommand] : choices)
    {
        Open(100016, iChoice);
        EXPECT_EQ(m_Core.m_vLog, Lines{szCommand}) << iChoice;
    }
}

// For each menu button the editor is deleted once while its menu is open and once after a choice
// is made but before it runs; neither sends the core anything.
TEST_F(MenusTest, AnEditorDeletedWhileAMenuIsOpenOrBeforeItsChoiceRunsSendsNothing)
{
    m_Core.m_vPrograms = {"A", "B"};
    for (const int iButtonID : {100007, 100009, 100004, 100016})
    {
        MakeEditor();
        ScriptedMenus menus;
        menus.m_iChoice = 2;
        // Resets the editor from inside the menu, during HandleCommand.
        menus.m_WhileOpen = [this] { m_pEditor.reset(); };
        m_Core.m_vLog.clear();
        // Kept so HandleCommand can be called even though m_pEditor is reset during that call.
        CQELEditorBase* pEditor = m_pEditor.get();
        EXPECT_TRUE(pEditor->HandleCommand(iButtonID, 0)) << iButtonID;
        EXPECT_EQ(m_pEditor, nullptr);
        RunPostedMessages();
        EXPECT_TRUE(m_Core.m_vLog.empty()) << iButtonID;

        // Deleted after the choice, before the choice runs.
        MakeEditor();
        menus.m_WhileOpen = nullptr;
        EXPECT_TRUE(m_pEditor->HandleCommand(iButtonID, 0)) << iButtonID;
        m_pEditor.reset();
        RunPostedMessages();
        EXPECT_TRUE(m_Core.m_vLog.empty()) << iButtonID;
    }
}

// The menu bar's File menu has its own order and wording, unlike the toolbar's File menu; indices
// 3 and -1 give empty menus.
TEST_F(MenusTest, TheMenuBarHasFixedTextsAndLearnStatesComputedAfresh)
{
    SetStandaloneBuild(true);
    MakeEditor();
    EXPECT_EQ(m_pEditor->getMenuBarNames(), juce::StringArray({"File", "Midi Learn", "Help"}));
    EXPECT_EQ(DescribeMenu(m_pEditor->getMenuForIndex(0, "File")),
              (Lines{"1 New Program", "2 New Bank", "-", "3 Open...", "4 Save Program As...", "5 Save Bank As..."}));
    EXPECT_EQ(DescribeMenu(m_pEditor->getMenuForIndex(1, {})), (Lines{"6 Start Midi Learn", "7 (off) Stop Midi Learn"}));
    m_Core.m_bMidiLearnActive = true;
    EXPECT_EQ(DescribeMenu(m_pEditor->getMenuForIndex(1, {})), (Lines{"6 (off) Start Midi Learn", "7 Stop Midi Learn"}));
    EXPECT_EQ(DescribeMenu(m_pEditor->getMenuForIndex(2, {})), (Lines{"8 Velto Help", "-", "9 Visit Harlun Website..."}));
    EXPECT_TRUE(DescribeMenu(m_pEditor->getMenuForIndex(3, {})).empty());
    EXPECT_TRUE(DescribeMenu(m_pEditor->getMenuForIndex(-1, {})).empty());

    // Items 12 and 13 belong to the application menu yet are also handled by the editor, sending
    // About and Preferences.
    const std::pair<int, int> mapping[] = {{1, 100015}, {2, 100014}, {3, 100010}, {4, 100012}, {5, 100011},
                                           {6, 100017}, {7, 100018}, {8, 100029}, {9, 100032}, {12, 100027},
                                           {13, 100019}};
    for (const auto& [iItem, iCommand] : mapping)
    {
        m_Core.m_vLog.clear();
        m_pEditor->menuItemSelected(iItem, 0);
        EXPECT_EQ(m_Core.m_vLog, Lines{"Command " + std::to_string(iCommand) + " 0"}) << iItem;
    }
    // Items 0, 10, 11 and 14, the last being Quit, send the core nothing.
    for (const int iItem : {0, 10, 11, 14})
    {
        m_Core.m_vLog.clear();
        m_pEditor->menuItemSelected(iItem, 0);
        EXPECT_TRUE(m_Core.m_vLog.empty()) << iItem;
    }

    // The learn items are built on each call, so after Detach they show the not-learning state
    // even though the core still reports learning.
    m_pEditor->Detach();
    EXPECT_EQ(DescribeMenu(m_pEditor->getMenuForIndex(1, {})), (Lines{"6 Start Midi Learn", "7 (off) Stop Midi Learn"}));
}

// The editor built in plugin form leaves the shared bar empty; the standalone editor fills it,
// adding an application menu at index 0, so the bar's Midi Learn menu is at index 2.
TEST_F(MenusTest, TheStandaloneEditorIsTheApplicationMenuBarBehindTheApplicationMenu)
{
    auto& bar = CApplicationMenuBar::GetInstance();
    MakeEditor();
    EXPECT_EQ(bar.GetEditorMenus(), nullptr);
    EXPECT_TRUE(bar.getMenuBarNames().isEmpty());

    SetStandaloneBuild(true);
    MakeEditor();
    EXPECT_EQ(bar.GetEditorMenus(), m_pEditor.get());
    EXPECT_EQ(bar.getMenuBarNames(), juce::StringArray({"Velto", "File", "Midi Learn", "Help"}));
    EXPECT_EQ(DescribeMenu(bar.getMenuForIndex(0, "Velto")),
              (Lines{"12 About Velto...", "-", "13 Preferences...", "-", "14 Quit"}));
    EXPECT_EQ(DescribeMenu(bar.getMenuForIndex(2, "Midi Learn")),
              (Lines{"6 Start Midi Learn", "7 (off) Stop Midi Learn"}));
    m_Core.m_vLog.clear();
    // The second argument is the bar's menu index: 13 in the application menu is Preferences, 3 in
    // File is Open, 6 in Midi Learn starts learning.
    bar.menuItemSelected(13, 0);
    bar.menuItemSelected(3, 1);
    bar.menuItemSelected(6, 2);
    EXPECT_EQ(m_Core.m_vLog, (Lines{"Command 100019 0", "Command 100010 0", "Command 100017 0"}));

    // The bar hears the editor's changes of enabled states.
    struct Listener : juce::MenuBarModel::Listener
    {
        int cChanges = 0;
        void menuBarItemsChanged(juce::MenuBarModel*) override { ++cChanges; }
        void menuCommandInvoked(juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    } listener;
    bar.addListener(&listener);
    // Stopping learn changes which learn item is enabled; calling handleAsyncUpdate directly
    // delivers the bar's pending update without a message loop.
    m_pEditor->menuItemSelected(7, 1);
    bar.handleAsyncUpdate();
    EXPECT_GE(listener.cChanges, 1);
    bar.removeListener(&listener);

    // A closed editor leaves an empty bar.
    m_pEditor.reset();
    // After the editor is destroyed the bar no longer refers to it.
    EXPECT_EQ(bar.GetEditorMenus(), nullptr);
    EXPECT_TRUE(bar.getMenuBarNames().isEmpty());
}

// Quit, at the end of the application menu with its key, asks the running
// application to quit and sends the core nothing.
TEST_F(MenusTest, TheApplicationMenuEndsWithQuitOnCtrlQ)
{
    SetStandaloneBuild(true);
    MakeEditor();
    auto& bar = CApplicationMenuBar::GetInstance();
    // Quit is the last item of the application menu.
    const auto items = ReadMenu(bar.getMenuForIndex(0, "Velto"));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().text, "Quit");
    juce::PopupMenu::MenuItemIterator iterator(bar.getMenuForIndex(0, "Velto"));
    juce::String strShortcut;
    while (iterator.next())
        if (iterator.getItem().itemID == EditorIds::kiBarQuit)
            strShortcut = iterator.getItem().shortcutKeyDescription;
    EXPECT_EQ(strShortcut, "Ctrl+Q");
    EXPECT_EQ(CApplicationMenuBar::GetQuitKey(), juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0));

    // Becomes the running application for the rest of the test and counts quit requests instead of
    // quitting.
    RecordingApplication application;
    m_Core.m_vLog.clear();
    // Quit selected from the application menu reaches the running application once and logs
    // nothing in the core.
    bar.menuItemSelected(EditorIds::kiBarQuit, 0);
    EXPECT_EQ(application.m_cQuitRequests, 1);
    EXPECT_TRUE(m_Core.m_vLog.empty());
    // The same id in another menu is not Quit.
    bar.menuItemSelected(EditorIds::kiBarQuit, 1);
    // The same id at menu index 1 adds no quit request.
    EXPECT_EQ(application.m_cQuitRequests, 1);
}
