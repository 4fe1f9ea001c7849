// Builds a popup menu whose separators appear only between items: a
// separator is held back until an item follows it, so none leads, trails or
// doubles.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class CPopupMenuBuilder
{
public:
    void AddItem(int iItemID, const juce::String& text, bool bEnabled = true);
    void AddSeparator();
    // The list's files as items from iFirstID on, by name only, missing
    // files included.
    void AddRecentFiles(juce::RecentlyOpenedFilesList& files, int iFirstID);

    const juce::PopupMenu& GetMenu() const { return m_Menu; }

private:
    void FlushSeparator();

    juce::PopupMenu m_Menu;
    bool m_bSeparatorPending = false;
};
