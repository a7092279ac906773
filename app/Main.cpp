// The process entry: JUCE's start-up creates the application and runs its message loop.
#include "TembraApplication.h"

START_JUCE_APPLICATION (TembraApplication)
