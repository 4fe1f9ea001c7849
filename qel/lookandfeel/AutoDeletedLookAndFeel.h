// The framework's look-and-feel as each plug-in core installs it: JUCE
// deletes it at shutdown, after every window that may still use it.
#pragma once

#include "qel/lookandfeel/CQELLookAndFeel.h"

class AutoDeletedLookAndFeel : public CQELLookAndFeel, public juce::DeletedAtShutdown
{
};
