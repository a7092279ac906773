/*
 * Runs two kinds of web request, each on a thread of its own: a version check that may end in a
 * callback, and usage events that may end in a line of a local text record. Both start by copying
 * the base address and the shared alive flag into the job, which does the network work and posts
 * its outcome to the message thread, where the flag is tested before the object is used. The
 * record links calls over time: it stops a version from being handed over again and tells the
 * event methods what has already been accepted.
 */
#include "TembraOnline.h"

#include "Language.h"
#include "Settings.h"
#include "Utf8Text.h"

#include <juce_events/juce_events.h>
#include <climits>
#include <cstring>

bool isWebAddressWithHost (const juce::String& address)
{
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p >= 0x7f)
            return false;

    juce::String rest;
    if (address.startsWithIgnoreCase ("https://"))
        rest = address.substring (8);
    else if (address.startsWithIgnoreCase ("http://"))
        rest = address.substring (7);
    else
        return false;

    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    // With no "@" present, fromLastOccurrenceOf returns the whole text, so an address without user
    // information needs no case of its own.
    auto host = authority.fromLastOccurrenceOf ("@", false, false);

    if (! host.startsWithChar ('['))
        host = host.upToFirstOccurrenceOf (":", false, false);

    return host.isNotEmpty() && host != "[]";
}

const juce::String siteBaseUrl = juce::SystemStats::getEnvironmentVariable ("TEMBRA_SITE", builtInSiteUrl);

namespace
{
    constexpr const char* appVersion = "1.2.0";
    constexpr int httpTimeoutMs = 8000;

    // The reply is untrusted: a version file is a few hundred bytes, and JUCE's JSON parser
    // recurses once per nesting level, so a deep enough reply would overflow the job's stack.
    constexpr int maxReplyBytes = 64 * 1024;
    // The reply that runUpdateCheck reads needs two levels, the outer object and "notes" inside
    // it.
    constexpr int maxJsonDepth = 16;
    constexpr int maxVersionLength = 32;

    juce::File usageFile() { return getSettingsFile ("usage.txt"); }

    // A line without "=" counts as a name with an empty value. Only the first "=" separates, so
    // "a=b=c" is the entry "a" with the value "b=c".
    juce::String entryNameOf (const juce::String& line)
    {
        const auto eq = line.indexOfChar ('=');
        return eq < 0 ? line : line.substring (0, eq);
    }

    // True when no array or object in the text opens deeper than the limit; strings are skipped.
    // Job thread.
    bool nestingWithin (const juce::String& text, int limit)
    {
        int depth = 0;
        bool inString = false, escaped = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (escaped)          escaped = false;
                else if (c == '\\')   escaped = true;
                else if (c == '"')    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                // Counted before the comparison: with a limit of 16, the sixteenth open bracket
                // passes and the seventeenth ends the scan.
                if (++depth > limit)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return true;
    }

    // Digits, letters, '.', '+' and '-' only: nothing that could break the usage record's lines
    // or look like anything but a version in the update notice. Job thread.
    bool isPlainVersion (const juce::String& version)
    {
        // A reply without a "version" arrives here as empty text, so this is also where a reply
        // that is not JSON ends.
        if (version.isEmpty() || version.length() > maxVersionLength)
            return false;

        for (auto p = version.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            // The ranges are spelled out to admit ASCII only; a general letter test could also let
            // accented letters through.
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                            || c == '.' || c == '+' || c == '-';
            if (! ok)
                return false;
        }

        return true;
    }

    // An update's address is kept only when it is a web address with nothing a shell or a
    // command line would read specially, whatever opens it later. Job thread.
    bool isSafeBrowserAddress (const juce::String& address)
    {
        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
            if (juce::String ("\"'`$\\;|&<>(){}*!^").containsChar (*p))
                return false;

        return isWebAddressWithHost (address);
    }

    // One part of a dotted version read the way C's atol does, held to 32 bits.
    int versionPartValue (const juce::String& part)
    {
        auto p = part.getCharPointer();

        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;

        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = (*p++ == '-');

        juce::int64 value = 0;
        // Capping at every digit keeps the 64-bit value from overflowing however long the part is.
        // The cap is one above INT_MAX so that -2147483648 can still be formed; "99999999999" ends
        // as 2147483647, "12rc1" as 12 and an empty part as 0.
        for (; *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin<juce::int64> (value * 10 + (*p - '0'), (juce::int64) INT_MAX + 1);

        if (negative)
            value = -value;

        return (int) juce::jlimit<juce::int64> (INT_MIN, INT_MAX, value);
    }
}

//==============================================================================
TembraOnline::TembraOnline()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
}

TembraOnline::~TembraOnline()
{
    // Jobs still running share ownership of the flag, so it outlives the object. Posted calls test
    // it and then use the object on the message thread, so destruction belongs on that thread too,
    // or it could fall between the two.
    alive->exchange (false);
}

juce::String TembraOnline::getAppVersion() { return appVersion; }

juce::String TembraOnline::getToday()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
}

juce::String TembraOnline::getOsName()
{
   #if JUCE_WINDOWS
    return "win";
   #else
    return "linux";
   #endif
}

bool TembraOnline::isNewerVersion (const juce::String& a, const juce::String& b)
{
    // Parts are compared as numbers, so "1.10.0" is later than "1.9.9". An index past the end of a
    // StringArray gives an empty string, which counts as 0 and makes "1.2" equal to "1.2.0".
    const auto partsA = juce::StringArray::fromTokens (a.trim(), ".", "");
    const auto partsB = juce::StringArray::fromTokens (b.trim(), ".", "");
    const auto count = juce::jmax (partsA.size(), partsB.size());

    for (int i = 0; i < count; ++i)
    {
        const auto x = versionPartValue (partsA[i]);
        const auto y = versionPartValue (partsB[i]);

        if (x != y)
            return x > y;
    }

    return false;
}

//==============================================================================
void TembraOnline::checkForUpdates (UpdateCallback onUpdate)
{
    // Everything the job needs is copied here, on the message thread.
    juce::Thread::launch ([owner = this, flag = alive, base = siteBaseUrl,
                           english = useEnglish.load() == 1, callback = std::move (onUpdate)]
                          {
                              runUpdateCheck (owner, flag, base, english, callback);
                          });
}

void TembraOnline::runUpdateCheck (TembraOnline* owner, std::shared_ptr<std::atomic<bool>> flag,
                                   juce::String base, bool english, UpdateCallback onUpdate)
{
    const juce::URL url (base + "/version.json?v=" + appVersion);

    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (httpTimeoutMs));
    // Failures end silently: the callback is not called, just as when there is no newer version.
    if (stream == nullptr)
        return;

    // One byte more than allowed tells an oversized reply from one that just fits.
    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes, maxReplyBytes + 1);
    if (bytes.getSize() > (size_t) maxReplyBytes)
        return;

    // The reply is UTF-8 from outside: a byte-order mark is dropped, malformed sequences replaced.
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    // The size is tested first, so memcmp never reads past a reply shorter than three bytes.
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
    const auto text = stringFromUtf8Bytes (data, size);
    // Must stay ahead of the parse, since the parser itself is what the limit protects.
    if (! nestingWithin (text, maxJsonDepth))
        return;

    const auto reply = juce::JSON::parse (text);

    Update update;
    // Trimmed before the checks because isPlainVersion refuses spaces, and deliverUpdate later
    // compares and stores this same text.
    update.version = reply.getProperty ("version", {}).toString().trim();
    update.url = reply.getProperty ("url", base).toString();

    if (! isSafeBrowserAddress (update.url))
        update.url = base;

    const auto notes = reply.getProperty ("notes", {});
    if (notes.isObject())
        update.notes = notes.getProperty (english ? "en" : "es", {}).toString();

    // A reply of "1.2.0-beta" stops here against 1.2.0, since its last part reads as 0; "1.10"
    // goes on, since 10 is above 2.
    if (! isPlainVersion (update.version) || ! isNewerVersion (update.version, appVersion))
        return;

    // Posted before the stream closes, so the request ends only once its answer is on its way.
    juce::MessageManager::callAsync ([owner, flag, update, onUpdate]
                                     {
                                         if (flag->load())
                                             owner->deliverUpdate (update, onUpdate);
                                     });
}

void TembraOnline::deliverUpdate (const Update& update, const UpdateCallback& onUpdate)
{
    if (getUsageValue ("update-shown") == update.version)
        return;

    // Stored before the callback, so the version counts as handed over even when the callback is
    // empty. The record keeps one version, so a later one replaces it.
    setUsageValue ("update-shown", update.version);

    if (onUpdate != nullptr)
        onUpdate (update);
}

//==============================================================================
void TembraOnline::sendEvent (const juce::String& event, const juce::String& detail,
                              const juce::String& entryName, const juce::String& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("event", event);
    object->setProperty ("detail", detail);
    object->setProperty ("version", appVersion);
    object->setProperty ("os", getOsName());
    object->setProperty ("lang", useEnglish.load() == 1 ? "en" : "es");

    // The temporary var takes ownership of the object and frees it at the end of this line; the
    // job receives only the finished text.
    const auto body = juce::JSON::toString (juce::var (object), true, 15);

    juce::Thread::launch ([owner = this, flag = alive, base = siteBaseUrl, body, entryName, value]
                          {
                              postEvent (owner, flag, base, body, entryName, value);
                          });
}

void TembraOnline::postEvent (TembraOnline* owner, std::shared_ptr<std::atomic<bool>> flag,
                              juce::String base, juce::String body,
                              juce::String entryName, juce::String value)
{
    const auto url = juce::URL (base + "/api/app").withPOSTData (body);

    // Stays 0 when no answer comes, which the 2xx test below rejects. A failed post leaves the
    // record as it was, so the next sendEventOnce or sendDailyEvent call sends again.
    int status = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                             .withExtraHeaders ("Content-Type: application/json")
                                             .withConnectionTimeoutMs (httpTimeoutMs)
                                             .withStatusCode (&status));

    if (stream != nullptr && status >= 200 && status <= 299)
    {
        juce::MessageManager::callAsync ([owner, flag, entryName, value]
                                         {
                                             if (flag->load())
                                                 owner->markEventSent (entryName, value);
                                         });
    }

    // The answer's body is of no interest: the stream closes unread.
}

void TembraOnline::markEventSent (const juce::String& entryName, const juce::String& value)
{
    setUsageValue (entryName, value);
}

void TembraOnline::sendEventOnce (const juce::String& event, const juce::String& detail)
{
    // The event's name doubles as its entry name, and a non-empty value of any kind means sent.
    // The entry appears only after the service accepts, so a second call before then sends too.
    if (getUsageValue (event).isEmpty())
        sendEvent (event, detail, event, getToday());
}

void TembraOnline::sendDailyEvent (const juce::String& event)
{
    // Taken once, so the date stored is the one compared, even if midnight passes before the
    // answer.
    const auto today = getToday();

    if (getUsageValue (event) != today)
        sendEvent (event, {}, event, today);
}

//==============================================================================
juce::String TembraOnline::getUsageValue (const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (readSettingsFile (usageFile())))
        if (entryNameOf (line) == name)
            return line.fromFirstOccurrenceOf ("=", false, false);

    return {};
}

bool TembraOnline::setUsageValue (const juce::String& name, const juce::String& value)
{
    if (name.containsAnyOf ("\r\n=") || value.containsAnyOf ("\r\n"))
        return false;

    const auto file = usageFile();
    juce::StringArray kept;

    // Lines of other names keep their order and blank ones are dropped: setting a to 3 in "a=1",
    // "b=2" leaves "b=2", "a=3".
    for (const auto& line : juce::StringArray::fromLines (readSettingsFile (file)))
        if (line.isNotEmpty() && entryNameOf (line) != name)
            kept.add (line);

    kept.add (name + "=" + value);

    return writeSettingsFile (file, kept.joinIntoString ("\n") + "\n");
}
