// The Velto application's entry point.
#include "AppClass.h"

START_JUCE_APPLICATION(AppClass)
