// Where the manual is looked for: "<product> Manual.html" in the documents
// folder an install puts it in (<prefix>/share/doc/<product>).
#pragma once

#include <juce_core/juce_core.h>

// The manual below the first of these prefixes that holds it: the folder above
// the program's own (<prefix>/bin for the installed program; a build tree
// keeps a copy in the same place, so its bin/ and plugins/ find it too), the
// user's own prefix (~/.local) and the configured one. A null file when none
// holds it. Only these paths, made of the product's identity, ever reach the
// launcher.
juce::File FindManual(const juce::File& program);
