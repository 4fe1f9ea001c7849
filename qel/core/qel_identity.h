// The product's identity, which every product supplies under the name
// declared here, as it supplies its factory bank and its language table. The
// framework names the product and its maker with it (box titles, menus, the
// preferences file and folder, the manual, the "Application" of programs and
// banks), shows its version in the about box and opens its web page.
#pragma once

struct ProductIdentity
{
    const char* szName;
    const char* szMaker;
    // "major.minor.patch".
    const char* szVersion;
    // The product's web page, a full URL; the about box shows its domain as
    // the maker's website.
    const char* szWebPage;
    const char* szEmail;
};

extern const ProductIdentity g_ProductIdentity;
