// What the framework's test product hands to the framework, as a product
// does: its language table and its identity.
#include "qel/core/qel_identity.h"
#include "qel/log/qel_language.h"

const LanguageString g_rgProductLanguageStrings[] = {{0, "[language strings]"}};
const int g_cProductLanguageStrings = 1;

const ProductIdentity g_ProductIdentity = {"Velto", "Harlun", "1.0.1", "https://www.harlun.com/velto",
                                           "support@harlun.com"};
