#include "qel/plugin/qel_preferences.h"

#include "qel/core/qel_types.h"

namespace
{
const char kszUserFolder[] = ".Harlun";
const char kszAllUsersFolder[] = "Harlun";
const char kszSuffix[] = "xml";
const int kmsBeforeSaving = 25;

juce::CriticalSection g_AllUsersLock;
juce::File g_AllUsersFile;
}

juce::PropertiesFile::Options PreferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::String::fromUTF8(g_szProductName);
    options.filenameSuffix = kszSuffix;
    options.folderName = kszUserFolder;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = kmsBeforeSaving;
    return options;
}

juce::File PreferencesFile(bool bAllUsers)
{
    juce::PropertiesFile::Options options = PreferencesOptions();
    if (bAllUsers)
    {
        const juce::ScopedLock lock(g_AllUsersLock);
        if (g_AllUsersFile != juce::File())
            return g_AllUsersFile;
        options.folderName = kszAllUsersFolder;
        options.commonToAllUsers = true;
    }
    return options.getDefaultFile();
}

void SetAllUsersPreferencesFile(const juce::File& file)
{
    const juce::ScopedLock lock(g_AllUsersLock);
    g_AllUsersFile = file;
}
