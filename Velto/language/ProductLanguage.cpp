// The product's own language table: a heading that nothing displays; the
// product's visible texts are fixed texts.
#include "qel/log/qel_language.h"

const LanguageString g_rgProductLanguageStrings[] = {{0, "[language strings]"}};
const int g_cProductLanguageStrings = 1;
