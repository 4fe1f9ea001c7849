// The standalone application's menu bar, which its window shows with
// juce::DocumentWindow::setMenuBar: an application menu of the editor's extra
// items and Quit first, then the editor's own menus. A choice of an extra item
// reaches the editor with menu index -1; Quit (also Ctrl+Q in the window) asks
// the application to quit. Plug-in builds never set it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CApplicationMenuBar : public juce::MenuBarModel,
                            public juce::DeletedAtShutdown,
                            private juce::MenuBarModel::Listener
{
public:
    ~CApplicationMenuBar() override;

    // The one bar of the program, made on first use; JUCE deletes it at
    // shutdown. Message thread.
    static CApplicationMenuBar& GetInstance();

    // Shows the editor's menus behind an application menu of the extra items;
    // null for both removes them. A new editor replaces the one before.
    void SetMainMenu(juce::MenuBarModel* pEditorMenus, const juce::PopupMenu* pExtraItems);
    // Removes the menus when they are still the editor's; does nothing when
    // the bar was never made or is gone already.
    static void ClearMainMenu(juce::MenuBarModel* pEditorMenus);
    juce::MenuBarModel* GetEditorMenus() const { return m_pEditorMenus; }

    // The key that quits, as the application menu shows it.
    static juce::KeyPress GetQuitKey();
    // Asks the running application to quit (as the desktop asks it); nothing
    // without one.
    static void RequestQuit();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int iMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int iMenuItemID, int iMenuIndex) override;

private:
    CApplicationMenuBar() = default;
    void menuBarItemsChanged(juce::MenuBarModel* pModel) override;
    void menuCommandInvoked(juce::MenuBarModel* pModel, const juce::ApplicationCommandTarget::InvocationInfo& info)
        override;

    juce::MenuBarModel* m_pEditorMenus = nullptr;
    juce::PopupMenu m_ExtraItems;
};
