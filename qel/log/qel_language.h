// The framework's user-visible texts by language id, and the product's own
// table, which every product supplies under the names declared here.
#pragma once

struct LanguageString
{
    int iId;
    const char* szText;
};

// Supplied by the product: its texts, ids from 0, in id order.
extern const LanguageString g_rgProductLanguageStrings[];
extern const int g_cProductLanguageStrings;

// Ids 10000 and up: the framework's text; 0 to 9999: the product's text;
// null for a negative id or an id without a text.
const char* GetLanguageString(int iId);
