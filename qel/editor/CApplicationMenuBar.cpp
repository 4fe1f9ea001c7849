/*
 * A process-wide menu bar model that puts a product-named first menu (the extra items, a separator
 * and Quit) ahead of the editor's menus. Every other index goes to the editor's model shifted down
 * by one. It listens to that model and passes its changes on through menuItemsChanged, so the
 * window rebuilds the bar. GetInstance creates the single instance on first use, and the
 * destructor clears the global so a later call builds a new one. ClearMainMenu lets an editor drop
 * the menus only when they are its own.
 */
#include "qel/editor/CApplicationMenuBar.h"

#include "qel/core/qel_identity.h"
#include "qel/editor/EditorIds.h"

namespace
{
CApplicationMenuBar* g_pApplicationMenuBar = nullptr;
}

CApplicationMenuBar::~CApplicationMenuBar()
{
    if (m_pEditorMenus != nullptr)
        m_pEditorMenus->removeListener(this);
    g_pApplicationMenuBar = nullptr;
}

CApplicationMenuBar& CApplicationMenuBar::GetInstance()
{
    // Created lazily on first request; the global holds the only pointer.
    if (g_pApplicationMenuBar == nullptr)
        g_pApplicationMenuBar = new CApplicationMenuBar();
    return *g_pApplicationMenuBar;
}

void CApplicationMenuBar::SetMainMenu(juce::MenuBarModel* pEditorMenus, const juce::PopupMenu* pExtraItems)
{
    // The old model stops notifying this bar before the pointer is replaced.
    if (m_pEditorMenus != nullptr)
        m_pEditorMenus->removeListener(this);
    m_pEditorMenus = pEditorMenus;
    // Extra items are kept only while an editor model is set, so clearing the menu also drops
    // them.
    m_ExtraItems = pEditorMenus != nullptr && pExtraItems != nullptr ? *pExtraItems : juce::PopupMenu();
    if (m_pEditorMenus != nullptr)
        m_pEditorMenus->addListener(this);
    menuItemsChanged();
}

void CApplicationMenuBar::ClearMainMenu(juce::MenuBarModel* pEditorMenus)
{
    // An editor whose model is not the current one leaves the bar untouched, and no instance is
    // created just to clear it.
    if (g_pApplicationMenuBar != nullptr && pEditorMenus != nullptr
        && pEditorMenus == g_pApplicationMenuBar->m_pEditorMenus)
        g_pApplicationMenuBar->SetMainMenu(nullptr, nullptr);
}

juce::StringArray CApplicationMenuBar::getMenuBarNames()
{
    // With no editor model the bar is empty, with not even the product menu.
    if (m_pEditorMenus == nullptr)
        return {};
    juce::StringArray names(juce::String::fromUTF8(g_ProductIdentity.szName));
    names.addArray(m_pEditorMenus->getMenuBarNames());
    return names;
}

juce::PopupMenu CApplicationMenuBar::getMenuForIndex(int iMenuIndex, const juce::String& menuName)
{
    if (m_pEditorMenus == nullptr || iMenuIndex < 0)
        return {};
    // Index 0 is the product menu, and index 2 maps to the editor's menu 1.
    if (iMenuIndex == 0)
    {
        juce::PopupMenu menu(m_ExtraItems);
        menu.addSeparator();
        juce::PopupMenu::Item quit("Quit");
        quit.setID(EditorIds::kiBarQuit);
        quit.shortcutKeyDescription = "Ctrl+Q";
        menu.addItem(std::move(quit));
        return menu;
    }
    return m_pEditorMenus->getMenuForIndex(iMenuIndex - 1, menuName);
}

void CApplicationMenuBar::menuItemSelected(int iMenuItemID, int iMenuIndex)
{
    if (m_pEditorMenus == nullptr || iMenuIndex < 0)
        return;
    // Quit is taken only from the product menu.
    if (iMenuIndex == 0 && iMenuItemID == EditorIds::kiBarQuit)
    {
        RequestQuit();
        return;
    }
    m_pEditorMenus->menuItemSelected(iMenuItemID, iMenuIndex - 1);
}

juce::KeyPress CApplicationMenuBar::GetQuitKey()
{
    // Matches the "Ctrl+Q" text shown on the Quit item.
    return juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0);
}

void CApplicationMenuBar::RequestQuit()
{
    // Without a running JUCE application, as in a plug-in host, this does nothing.
    if (auto* pApplication = juce::JUCEApplicationBase::getInstance())
        pApplication->systemRequestedQuit();
}

// The editor's enabled states changed (MIDI learn): the window asks again.
void CApplicationMenuBar::menuBarItemsChanged(juce::MenuBarModel*)
{
    menuItemsChanged();
}

// Menu choices arrive through menuItemSelected instead, so nothing is done here.
void CApplicationMenuBar::menuCommandInvoked(juce::MenuBarModel*,
                                             const juce::ApplicationCommandTarget::InvocationInfo&)
{
}
