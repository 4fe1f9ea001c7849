/*
 * Finds and keeps the program's preferences as XML properties files in the form JUCE writes them.
 * PreferencesOptions describes the per-user file in a hidden folder named after the maker.
 * PreferencesFile switches to the all-users location unless SetAllUsersPreferencesFile has set
 * one. CPreferencesFile reads and writes the file itself rather than through JUCE's
 * PropertiesFile, and refuses anything that is not a regular file of at most 1 MiB. Each change
 * marks the set as needing writing and restarts a short timer, and the timer's callback or the
 * destructor then saves.
 */
#include "qel/plugin/qel_preferences.h"

#include "qel/core/qel_identity.h"
#include "qel/state/XmlText.h"

#include <sys/stat.h>

namespace
{
// The user's folder is the maker's name hidden by a leading full stop; the
// folder for all users is the maker's name.
const char kszHiddenPrefix[] = ".";
const char kszSuffix[] = "xml";
// Each change restarts this countdown, so a burst of changes is written once, 25 ms after the
// last.
const int kmsBeforeSaving = 25;
// The file's form, as JUCE's properties files write it.
const char kszFileTag[] = "PROPERTIES";
const char kszValueTag[] = "VALUE";
const char kszNameAttribute[] = "name";
const char kszValueAttribute[] = "val";
// Preferences hold a few dozen short values; a file many times that size is
// not one this program wrote.
const juce::int64 kcbMaxPreferences = 1 << 20;

// A default File means none has been set, and both the reader and the writer take the lock.
juce::CriticalSection g_AllUsersLock;
juce::File g_AllUsersFile;
}

juce::PropertiesFile::Options PreferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::String::fromUTF8(g_ProductIdentity.szName);
    options.filenameSuffix = kszSuffix;
    options.folderName = kszHiddenPrefix + juce::String::fromUTF8(g_ProductIdentity.szMaker);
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
        // After SetAllUsersPreferencesFile(f), every all-users lookup returns f without consulting
        // the options.
        if (g_AllUsersFile != juce::File())
            return g_AllUsersFile;
        options.folderName = juce::String::fromUTF8(g_ProductIdentity.szMaker);
        options.commonToAllUsers = true;
    }
    return options.getDefaultFile();
}

void SetAllUsersPreferencesFile(const juce::File& file)
{
    const juce::ScopedLock lock(g_AllUsersLock);
    g_AllUsersFile = file;
}

// stat follows links, and a missing path, a directory or a file over cbMax all give false.
bool IsRegularFileOfAtMost(const juce::File& file, juce::int64 cbMax)
{
    struct stat info = {};
    return stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= cbMax;
}

CPreferencesFile::CPreferencesFile(const juce::File& file)
    : juce::PropertySet(PreferencesOptions().ignoreCaseOfKeyNames), m_File(file)
{
}

// The timer is stopped first so its callback cannot save during destruction, and changes still
// pending are written here.
CPreferencesFile::~CPreferencesFile()
{
    stopTimer();
    if (m_bNeedsWriting)
        Save();
}

// Properties are cleared first, so a failed load leaves the set empty, while a missing or empty
// file is not an error.
bool CPreferencesFile::Load()
{
    const juce::ScopedLock lock(getLock());
    getAllProperties().clear();
    m_bNeedsWriting = false;
    if (!m_File.exists())
        return true;
    if (!IsRegularFileOfAtMost(m_File, kcbMaxPreferences))
        return false;
    juce::MemoryBlock text;
    {
        juce::FileInputStream stream(m_File);
        if (!stream.openedOk())
            return false;
        // The file may have grown since it was looked at.
        stream.readIntoMemoryBlock(text, kcbMaxPreferences + 1);
    }
    if (text.getSize() == 0)
        return true;
    // Reading one byte past the limit catches a file that grew beyond it after the size check.
    if (static_cast<juce::int64>(text.getSize()) > kcbMaxPreferences)
        return false;
    const auto pDocument = XmlFromText(static_cast<const char*>(text.getData()), text.getSize());
    if (pDocument == nullptr || !pDocument->hasTagName(kszFileTag))
        return false;
    // Unnamed entries are skipped, and a repeated name keeps its last value.
    for (auto* pValue : pDocument->getChildWithTagNameIterator(kszValueTag))
    {
        const juce::String strName = pValue->getStringAttribute(kszNameAttribute);
        if (strName.isEmpty())
            continue;
        // An element is kept as its one-line text, as it was given.
        const auto* pElement = pValue->getFirstChildElement();
        getAllProperties().set(strName, pElement != nullptr ? pElement->toString(juce::XmlElement::TextFormat()
                                                                                      .singleLine()
                                                                                      .withoutHeader())
                                                            : pValue->getStringAttribute(kszValueAttribute));
    }
    return true;
}

bool CPreferencesFile::Save()
{
    const juce::ScopedLock lock(getLock());
    juce::XmlElement document(kszFileTag);
    const juce::StringPairArray& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* pValue = document.createNewChildElement(kszValueTag);
        pValue->setAttribute(kszNameAttribute, values.getAllKeys()[i]);
        // A value that is an element (the audio set-up) is written as one.
        if (auto pElement = XmlFromText(values.getAllValues()[i]))
            pValue->addChildElement(pElement.release());
        else
            pValue->setAttribute(kszValueAttribute, values.getAllValues()[i]);
    }
    // On failure the needs-writing mark stays set, so the destructor tries again.
    if (!document.writeTo(m_File, {}))
        return false;
    m_bNeedsWriting = false;
    return true;
}

std::unique_ptr<juce::XmlElement> CPreferencesFile::GetXmlValue(juce::StringRef strKey) const
{
    return XmlFromText(getValue(strKey));
}

void CPreferencesFile::propertyChanged()
{
    m_bNeedsWriting = true;
    startTimer(kmsBeforeSaving);
}

void CPreferencesFile::timerCallback()
{
    // Stopped at once, so the timer fires once per burst of changes.
    stopTimer();
    if (m_bNeedsWriting)
        Save();
}
