// The built-in factory bank: the bank XML text of the product's 24 factory
// programs, on one line without a declaration, carried in the program as data.
#pragma once

// Zero-terminated; the text is g_cchFactoryBank characters long, which
// is also how much of it a reader must take to get the whole bank.
extern const char g_szFactoryBank[];
extern const int g_cchFactoryBank;
