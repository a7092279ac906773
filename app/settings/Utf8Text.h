#pragma once

#include <juce_core/juce_core.h>
#include <string>

// Text that comes from outside (a console's datagram, another program's database, a web reply)
// must be well-formed UTF-8 before it reaches a juce::String: JUCE reads a sequence by its first
// byte alone, so a cut-off or malformed one makes later string operations read past the end of
// the text. Each byte that starts no valid sequence becomes U+FFFD. Safe on any thread.
std::string wellFormedUtf8 (const char* data, size_t length);
juce::String stringFromUtf8Bytes (const char* data, size_t length);
