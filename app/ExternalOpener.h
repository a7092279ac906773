#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// The one door through which the window hands something to another program: a web page to the
// browser, the support mail to the mail program, a saved file to the file manager. Only an
// http(s) address with a host, the built-in support mailto address and an existing file are
// ever handed over, and never through a shell. Each system has its own backend in native/.
// Tests replace the opener, so nothing is ever launched from them. Message thread.
namespace externalopen
{
    enum class Kind
    {
        webPage,      // an http or https address with a host
        mail,         // "mailto:" + builtInSupportMailbox, optionally followed by "?subject=..."
        fileInFolder  // an existing file, shown in its folder
    };

    // True when the target is one the opener would hand over for that kind. Any thread.
    bool isAllowed (Kind kind, const juce::String& target);

    // Hands the target to the system (or to the replacement set for tests) when isAllowed;
    // false when it was refused or could not be started. An empty target opens nothing.
    bool open (Kind kind, const juce::String& target);

    // Replaces the system's opener for every later open(); an empty handler restores it.
    // open() still checks the target first, so the handler only sees what would be opened.
    using Handler = std::function<bool (Kind, const juce::String&)>;
    void replaceForTests (Handler handler);

   #if JUCE_LINUX || JUCE_BSD
    // The program and its arguments that open() would start for an allowed target ("xdg-open"
    // and the address, or the file's folder, as its one argument); empty when nothing would be
    // opened. Apart from the start of the process so that it can be checked without launching.
    juce::StringArray commandLineFor (Kind kind, const juce::String& target);
   #endif

    namespace detail
    {
        // The system's backend, called by open() for an allowed target (native/…).
        bool openWithSystem (Kind kind, const juce::String& target);
    }
}
