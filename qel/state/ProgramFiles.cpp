/*
 * Decides where a program or bank file save may go and writes it, with POSIX calls. FindSaveTarget
 * follows symbolic links using lstat and readlink, reading each link's text against the real path
 * of its folder from RealFolder. It accepts the end of the chain only if it is a regular, writable
 * file or does not exist yet. SaveTextFile writes into a juce::TemporaryFile beside that target,
 * and replaces the target only after the text has been written and flushed without error.
 */
#include "qel/state/ProgramFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the system itself follows in one path.
const int kcMaxLinks = 40;

// A folder by its real path: a link's relative text is read from the folder
// the link really is in, not from the path that led to it.
juce::File RealFolder(const juce::File& folder)
{
    char szReal[PATH_MAX] = {};
    // When realpath fails the result is an empty File, which FindSaveTarget takes as a refusal.
    if (realpath(folder.getFullPathName().toRawUTF8(), szReal) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(szReal));
}
}

bool IsRegularFile(const juce::File& file)
{
    struct stat status = {};
    return stat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode);
}

juce::File FindSaveTarget(const juce::File& chosen)
{
    juce::File target = chosen;
    // At most kcMaxLinks + 1 paths are examined, so a loop of links runs out the count and ends in
    // refusal.
    for (int cLinks = 0; cLinks <= kcMaxLinks && target != juce::File(); ++cLinks)
    {
        const juce::String strPath = target.getFullPathName();
        struct stat status = {};
        if (lstat(strPath.toRawUTF8(), &status) != 0)
            return errno == ENOENT ? target : juce::File();
        if (S_ISLNK(status.st_mode))
        {
            char szLink[PATH_MAX] = {};
            const ssize_t cbLink = readlink(strPath.toRawUTF8(), szLink, sizeof szLink - 1);
            if (cbLink <= 0)
                return {};
            const juce::File folder = RealFolder(target.getParentDirectory());
            target = folder == juce::File() ? juce::File()
                                            : folder.getChildFile(juce::String::fromUTF8(szLink, static_cast<int>(cbLink)));
            continue;
        }
        if (!S_ISREG(status.st_mode) || access(strPath.toRawUTF8(), W_OK) != 0)
            return {};
        return target;
    }
    return {};
}

bool SaveTextFile(const juce::File& chosen, const juce::String& strText)
{
    const juce::File target = FindSaveTarget(chosen);
    if (target == juce::File())
        return false;
    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !stream.writeText(strText, false, false, nullptr))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    // The inner scope has already closed the stream. On any early return, the TemporaryFile's
    // destructor removes the partly written file and the target stays untouched.
    return temporary.overwriteTargetFileWithTemporary();
}
