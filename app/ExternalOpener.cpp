#include "ExternalOpener.h"

#include "TembraOnline.h"

namespace externalopen
{
    namespace
    {
        Handler& replacement()
        {
            static Handler handler;
            return handler;
        }

        // Printable ASCII only: no spaces, no line breaks, no control characters.
        bool isPrintableAscii (const juce::String& text)
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p <= ' ' || *p >= 0x7f)
                    return false;

            return true;
        }

        bool isSupportMail (const juce::String& address)
        {
            const auto prefix = juce::String ("mailto:") + builtInSupportMailbox;
            if (! address.startsWith (prefix) || ! isPrintableAscii (address))
                return false;

            const auto rest = address.substring (prefix.length());
            return rest.isEmpty()
                || (rest.startsWith ("?subject=")
                    && rest.substring (9).containsOnly ("abcdefghijklmnopqrstuvwxyz"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "0123456789%._-"));
        }

        bool isShowableFile (const juce::String& path)
        {
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
                return false;

            for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p < ' ' || *p == 0x7f)
                    return false;

            return juce::File (path).existsAsFile();
        }
    }

    bool isAllowed (Kind kind, const juce::String& target)
    {
        switch (kind)
        {
            case Kind::webPage:      return isWebAddressWithHost (target);
            case Kind::mail:         return isSupportMail (target);
            case Kind::fileInFolder: return isShowableFile (target);
        }

        return false;
    }

    bool open (Kind kind, const juce::String& target)
    {
        if (! isAllowed (kind, target))
            return false;

        if (auto& handler = replacement())
            return handler (kind, target);

        return detail::openWithSystem (kind, target);
    }

    void replaceForTests (Handler handler)
    {
        replacement() = std::move (handler);
    }
}
