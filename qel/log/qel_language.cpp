/*
 * Looks up user-visible texts by numeric id. Ids from 10000 up come from the framework's fixed
 * table here, and ids 0 to 9999 come from the table each product supplies. Both tables are
 * searched by the same linear scan, and a missing id gives null.
 */
#include "qel/log/qel_language.h"

namespace
{
// Ids are not contiguous (10025, 10026 and others are absent), so lookup matches on iId rather
// than indexing. Each "@@" in a text is where ShowMessageWithArgument and LogMessageWithArgument
// put their argument.
const LanguageString krgFrameworkStrings[] = {
    {10000, "[core language strings]"},
    {10001, "@@"},
    {10002, "Velto could not be initialised."},
    {10003, "Velto could not create a preferences file. Please ensure that the logged-in user has permissions to "
            "create either user or system preferences."},
    {10004, "initial"},
    {10005, "Program could not be loaded because it was not created for Velto."},
    {10006, "Program could not be loaded because it was created with a newer version of Velto."},
    {10007, "Program could not be loaded because the specified file does not appear to contain valid program data."},
    {10008, "Program could not be loaded"},
    {10009, "Program could not be loaded because the specified file '@@' could not be opened."},
    {10010, "Program could not be saved because Velto cannot write to the specified file."},
    {10011, "File"},
    {10012, "Store"},
    {10013, "Store To"},
    {10014, "Options"},
    {10015, "A | B"},
    {10016, "Open..."},
    {10017, "Save Program..."},
    {10018, "Save Bank..."},
    {10019, "New Program"},
    {10020, "New Bank"},
    {10021, "Start MIDI Learn"},
    {10022, "Stop MIDI Learn"},
    {10023, "Audio & MIDI Configuration..."},
    {10024, "Visit Harlun Website..."},
    {10027, "About..."},
    {10028, "Open Program or Bank"},
    {10029, "Save Program"},
    {10030, "Save Bank"},
    {10035, "About Velto"},
    {10037, "Velto could not start an application to show '@@'."},
    {10038, "The Velto manual could not be found."},
    {10039, "Velto could not read its preferences file and uses the default settings. The file was kept as '@@'."},
    {10046, "A file named '@@' already exists. Do you want to replace it?"},
};

// Linear scan; with duplicate ids the first entry wins, and an absent id or a count of zero gives
// null.
const char* FindText(const LanguageString* prgStrings, int cStrings, int iId)
{
    for (int i = 0; i < cStrings; ++i)
        if (prgStrings[i].iId == iId)
            return prgStrings[i].szText;
    return nullptr;
}
}

const char* GetLanguageString(int iId)
{
    // Ids from 10000 up never reach the product table, so a product entry with such an id is never
    // found.
    if (iId >= 10000)
        return FindText(krgFrameworkStrings, static_cast<int>(sizeof krgFrameworkStrings / sizeof krgFrameworkStrings[0]),
                        iId);
    // Negative ids are rejected here, before the product table is searched.
    if (iId < 0)
        return nullptr;
    return FindText(g_rgProductLanguageStrings, g_cProductLanguageStrings, iId);
}
