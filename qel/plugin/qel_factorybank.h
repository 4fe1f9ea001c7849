// The built-in factory bank every product supplies under these names: the
// bank XML text of its factory programs, on one line without a declaration.
#pragma once

// Zero-terminated; the text is g_cchFactoryBank characters long, which is
// also how much of it a reader must take to get the whole bank.
extern const char g_szFactoryBank[];
extern const int g_cchFactoryBank;
