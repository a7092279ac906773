#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

// The https root of the maker's web service, and the one place that names it (the manual page's
// site is built from it too). A reserved name that never resolves stands here until the maker's
// own address is set, so no build sends usage events to a stranger.
inline constexpr const char* builtInSiteUrl = "https://tembra.example";

// The maker's support mailbox, which the window's "Contact support" mail is addressed to. Like
// builtInSiteUrl, a reserved name stands here until the maker's own address is set.
inline constexpr const char* builtInSupportMailbox = "support@tembra.example";

// The web service's base address: the environment variable TEMBRA_SITE whenever it is defined
// (even empty), else builtInSiteUrl. Set during static initialisation and never changed, so any
// thread may read it.
extern const juce::String siteBaseUrl;

// An http or https address with a host, in printable ASCII without spaces. Any thread.
bool isWebAddressWithHost (const juce::String& address);

// The update check and the usage events. The only state is the alive flag: jobs carry their own
// copy, and whatever they post to the message thread does nothing once the object is gone.
// The usage record ("usage.txt") is read and written on the message thread only.
class TembraOnline
{
public:
    // A newer version than this program's.
    struct Update
    {
        juce::String version; // trimmed, a plain version text
        juce::String url;     // the reply's http(s) address when safe for the browser, else siteBaseUrl
        juce::String notes;   // in the language of the moment the check started; may be empty
    };

    TembraOnline();
    ~TembraOnline(); // never waits for a running job

    // Asks the service on a job of its own and returns at once. onUpdate is called on the
    // message thread, at most once, and only for a newer version not handed over before.
    // Message thread.
    void checkForUpdates (std::function<void (const Update&)> onUpdate);

    // Posts a usage event on a job of its own and returns at once; when the service accepts it
    // (2xx), entryName=value is stored in the usage record. Message thread.
    void sendEvent (const juce::String& event, const juce::String& detail,
                    const juce::String& entryName, const juce::String& value);

    // Sends the event unless the record already holds it. Message thread.
    void sendEventOnce (const juce::String& event, const juce::String& detail);

    // Sends the event unless the record holds today's date for it. Message thread.
    void sendDailyEvent (const juce::String& event);

    // The value of the record's first entry of that name; empty when there is none.
    // Message thread.
    static juce::String getUsageValue (const juce::String& name);

    // Rewrites the record with name=value as its last line and no other line of that name.
    // Refuses (false, nothing written) a name or value with a line break, or a name with "=",
    // since either would read back as other entries. False also when the file cannot be written.
    // Message thread.
    static bool setUsageValue (const juce::String& name, const juce::String& value);

    // True when a is a later dotted version than b. Any thread.
    static bool isNewerVersion (const juce::String& a, const juce::String& b);

    static juce::String getAppVersion(); // "1.2.0"
    static juce::String getToday();      // local date, "%Y-%m-%d"
    static juce::String getOsName();     // "win" on Windows, "linux" on Linux

private:
    using UpdateCallback = std::function<void (const Update&)>;

    // The bodies of the jobs: each runs on its own thread with copies of everything it needs,
    // and touches neither the object nor the usage record.
    static void runUpdateCheck (TembraOnline* owner, std::shared_ptr<std::atomic<bool>> flag,
                                juce::String base, bool english, UpdateCallback onUpdate);
    static void postEvent (TembraOnline* owner, std::shared_ptr<std::atomic<bool>> flag,
                           juce::String base, juce::String body,
                           juce::String entryName, juce::String value);

    // Message thread, and only after the carried flag was found true.
    void deliverUpdate (const Update& update, const UpdateCallback& onUpdate);
    void markEventSent (const juce::String& entryName, const juce::String& value);

    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (TembraOnline)
};
