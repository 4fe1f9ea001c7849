// Program and bank files on disk: which can be read, and writing one over
// what the user chose, only where the user may write, so that a failed save
// leaves the old file whole.
#pragma once

#include <juce_core/juce_core.h>

// True for a regular file, also through links: a folder, a FIFO or a device
// node is no program or bank file and is not opened as one.
bool IsRegularFile(const juce::File& file);

// The file a save writes: the chosen one, or for a symbolic link the file it
// names (links followed to the end; a name that does not exist yet is made).
// Empty when the save must be refused: the target exists and is not a regular
// file (a folder, a FIFO, a device node) or the user may not write it, or the
// links do not end.
juce::File FindSaveTarget(const juce::File& chosen);

// The text goes into a new file beside the target, which then replaces the
// target; false, with nothing changed, when FindSaveTarget refuses the choice
// or the text cannot be written completely.
bool SaveTextFile(const juce::File& chosen, const juce::String& strText);
