#include "qel/log/qel_filechooser.h"

#include "qel/core/CoreIds.h"
#include "qel/gui/ModalHook.h"
#include "qel/log/qel_language.h"
#include "qel/state/ProgramFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace
{
const char kszReplaceButton[] = "Replace";
const char kszCancelButton[] = "Cancel";

// Opening starts in a folder, so the file field starts empty: given a path
// that is no folder (a home without the documents folder), the dialogs would
// start in its parent with its name typed in.
juce::File FolderToOpenFrom(const juce::File& initial)
{
    juce::File folder = initial;
    while (folder != juce::File() && !folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    return folder;
}

bool ChooseWithDialog(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      bool bSave, juce::File& chosen)
{
    juce::FileChooser chooser(strTitle, bSave ? initial : FolderToOpenFrom(initial), strPattern, true);
    // The dialog's own question would be about the name as typed, before its
    // extension is added: ChooseFileToSave asks about the file it writes.
    if (!(bSave ? chooser.browseForFileToSave(false) : chooser.browseForFileToOpen()))
        return false;
    chosen = chooser.getResult();
    return true;
}

std::atomic<FileChooserFunction> g_pfnChoose{&ChooseWithDialog};

bool MayReplace(const juce::String& strTitle, const juce::File& file)
{
    const juce::String strQuestion =
        juce::String::fromUTF8(GetLanguageString(CoreIds::kiTextReplaceQuestion)).replace("@@", file.getFileName());
    const std::unique_ptr<juce::AlertWindow> pBox(juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        strTitle, strQuestion, kszReplaceButton, kszCancelButton, {}, juce::MessageBoxIconType::WarningIcon, 2,
        nullptr));
    return RunModalLoop(*pBox) != 0;
}
}

FileChooserFunction SetFileChooserFunction(FileChooserFunction pfnChoose)
{
    return g_pfnChoose.exchange(pfnChoose != nullptr ? pfnChoose : &ChooseWithDialog);
}

bool ChooseFileToOpen(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      juce::File& chosen)
{
    return g_pfnChoose.load()(strTitle, initial, strPattern, false, chosen);
}

bool ChooseFileToSave(const juce::String& strTitle, const juce::File& initial, const juce::String& strPattern,
                      const juce::String& strExtension, juce::File& chosen)
{
    juce::File start = initial;
    for (;;)
    {
        if (!g_pfnChoose.load()(strTitle, start, strPattern, true, chosen))
            return false;
        if (chosen.getFileExtension().isEmpty())
            chosen = chosen.withFileExtension(strExtension);
        // Only a file is replaced; a save refuses anything else there.
        if (!IsRegularFile(chosen) || MayReplace(strTitle, chosen))
            return true;
        start = chosen;
    }
}
