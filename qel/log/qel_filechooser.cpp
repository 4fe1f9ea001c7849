#include "qel/log/qel_filechooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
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
    if (!(bSave ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen()))
        return false;
    chosen = chooser.getResult();
    return true;
}

std::atomic<FileChooserFunction> g_pfnChoose{&ChooseWithDialog};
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
                      juce::File& chosen)
{
    return g_pfnChoose.load()(strTitle, initial, strPattern, true, chosen);
}
