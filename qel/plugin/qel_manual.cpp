/*
 * Looks for the product's manual below three prefixes in turn and returns the first one that
 * exists as a file, or a null file when none does.
 */
#include "qel/plugin/qel_manual.h"

#include "qel/core/qel_identity.h"

namespace
{
const char kszManualSuffix[] = " Manual.html";
const char kszUserPrefix[] = ".local";
}

juce::File FindManual(const juce::File& program)
{
    const juce::String strManualName = juce::String::fromUTF8(g_ProductIdentity.szName) + kszManualSuffix;
    for (const juce::File& prefix :
         {program.getParentDirectory().getParentDirectory(),
          juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(kszUserPrefix),
          juce::File(QEL_INSTALL_PREFIX)})
    {
        // Each prefix is searched in the same documents folder, fixed at build time by
        // QEL_INSTALL_DOCDIR.
        const juce::File manual = prefix.getChildFile(QEL_INSTALL_DOCDIR).getChildFile(strManualName);
        if (manual.existsAsFile())
            return manual;
    }
    return {};
}
