/*
 * Supplies the program's name and its version, taken from TEMBRA_VERSION_STRING.
 */
#include "TembraApp.h"

namespace tembraapp
{
    juce::String applicationName()    { return "Tembra"; }
    juce::String applicationVersion() { return TEMBRA_VERSION_STRING; }
}
