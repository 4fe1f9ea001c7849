/*
 * Defers separators with one pending flag, which each item or recent-files block flushes first.
 */
#include "qel/editor/PopupMenuBuilder.h"

void CPopupMenuBuilder::AddItem(int iItemID, const juce::String& text, bool bEnabled)
{
    FlushSeparator();
    m_Menu.addItem(iItemID, text, bEnabled);
}

void CPopupMenuBuilder::AddSeparator()
{
    // Before any item this clears the flag, so no separator leads; repeated calls still leave only
    // one separator pending.
    m_bSeparatorPending = m_Menu.getNumItems() > 0;
}

void CPopupMenuBuilder::AddRecentFiles(juce::RecentlyOpenedFilesList& files, int iFirstID)
{
    if (files.getNumFiles() == 0)
        return;
    FlushSeparator();
    files.createPopupMenuItems(m_Menu, iFirstID, false, false);
}

void CPopupMenuBuilder::FlushSeparator()
{
    if (m_bSeparatorPending)
        m_Menu.addSeparator();
    m_bSeparatorPending = false;
}
