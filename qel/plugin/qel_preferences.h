// Where the preferences file lives, how it is read and written: "<product>.xml"
// in the maker's folder, ".<maker>" in the user's home folder or "<maker>" in
// the system's folder for all users.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

// Keys compared without case, XML, saved 25 ms after a change.
juce::PropertiesFile::Options PreferencesOptions();

// The user's file, or the file for all users.
juce::File PreferencesFile(bool bAllUsers);

// Replaces the all-users file (an empty path: the system's again), so that
// a test never reads or writes the machine's own.
void SetAllUsersPreferencesFile(const juce::File& file);

// Whether the path names a regular file (not a folder, a device or a FIFO,
// also behind a link) of at most cbMax bytes: the only kind of file that a
// path taken from the preferences may have read.
bool IsRegularFileOfAtMost(const juce::File& file, juce::int64 cbMax);

// The preferences file: texts under keys compared without case, in the XML
// properties form every instance of every form of the product shares. Other
// instances and people write the file, so it is read as outside input: only
// a regular file of sane size, through the reader of outside text. A change
// is written 25 ms after it (on the message thread) and when the object goes.
class CPreferencesFile : private juce::PropertySet, private juce::Timer
{
public:
    explicit CPreferencesFile(const juce::File& file);
    ~CPreferencesFile() override;

    // Reads the file, which replaces every value; a file that is not there
    // or has no bytes holds none. False, with no values, when the file does
    // not read.
    bool Load();
    // Writes every value now; false when the file could not be written.
    bool Save();
    const juce::File& GetFile() const { return m_File; }

    using juce::PropertySet::containsKey;
    using juce::PropertySet::getBoolValue;
    using juce::PropertySet::getValue;
    using juce::PropertySet::removeValue;
    using juce::PropertySet::setValue;
    // The element kept under the key, read through the reader of outside
    // text; null when there is none or it does not read.
    std::unique_ptr<juce::XmlElement> GetXmlValue(juce::StringRef strKey) const;

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File m_File;
    std::atomic<bool> m_bNeedsWriting{false};
};
