// The update notice 1500 ms after the window is built, and the Help card's two links: against
// this process's loopback web service, with the window's opener replaced so nothing is launched.
#include "support/AlertBoxes.h"
#include "support/WindowHarness.h"
#include "RecordingOpener.h"

#include "Language.h"
#include "TembraOnline.h"

#include <gtest/gtest.h>

using externalopen::Kind;
using testsupport::HttpTestServer;
using testsupport::WindowHarness;

namespace
{
    // The accented letters are spelled as UTF-8 bytes, so this text has to go through
    // String::fromUTF8, as pick does below; the plain juce::String constructor expects ASCII.
    const char* const noteEs = "Descarga la nueva versi\xc3\xb3n e inst\xc3\xa1lala sobre la que tienes. "
                               "Tu configuraci\xc3\xb3n se mantiene tal como est\xc3\xa1.";
    const char* const noteEn = "Download the new version and install it over the one you have. "
                               "Your settings stay as they are.";

    // Both the address in the reply and the one expected at the opener, so the two can't drift
    // apart.
    const std::string downloadUrl = "https://example.com/get/tembra-1.3.0";

    // Without notes the "notes" member is left out altogether, not sent empty. The "\\n" reaches
    // the JSON as a backslash and an n, the JSON escape for a line break, so the box is expected
    // to show "Faster" and "and lighter" on two lines.
    HttpTestServer::Response updateReply (bool withNotes)
    {
        HttpTestServer::Response r;
        r.body = "{\"version\": \"1.3.0\", \"url\": \"" + downloadUrl + "\""
               + (withNotes ? ", \"notes\": {\"en\": \"Faster\\nand lighter\", \"es\": \"M\xc3\xa1s r\xc3\xa1pido\"}" : "")
               + "}";
        r.headers = { { "Content-Type", "application/json" } };
        return r;
    }

    int versionRequests (WindowHarness& h)
    {
        // rfind with position 0 can match only at the start of the target, so a request with a
        // query string after /version.json is counted too.
        int count = 0;
        for (const auto& r : h.site().requests())
            if (r.target.rfind ("/version.json", 0) == 0)
                ++count;
        return count;
    }

    // Null while no box is open, so callers wait for it or assert it before they dereference it.
    juce::AlertWindow* updateBox() { return testsupport::openAlertBox(); }

    // Clicks one of the box's buttons (0 the first, Download; 1 the second, Later). The click
    // and then the box's callback each come a message later.
    void answer (juce::AlertWindow& box, int buttonIndex)
    {
        // Buttons are picked by their order among the box's children and not by their text, so the
        // same index works in both languages.
        juce::Array<juce::TextButton*> buttons;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);

        // A failed assertion here leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE (juce::isPositiveAndBelow (buttonIndex, buttons.size()));
        buttons[buttonIndex]->triggerClick();
        // triggerClick only posts the click, so messages must be pumped until no modal component
        // is left, and a little longer for the callback. Checking the opener straight after the
        // click would find nothing in either case.
        testsupport::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
        testsupport::pumpFor (100);
    }

    struct UpdateNoticeTest : ::testing::Test
    {
        // As a fixture member it is in place before the test body creates its WindowHarness and
        // outlives it, so no window in these tests runs without the replacement. Its list also
        // keeps growing through a whole test, across loops and repeated boxes.
        windowtest::RecordingOpener opener;

        // The box comes 1500 ms after construction, once the service answered.
        static constexpr int boxMs = 6000;
    };

    struct UpdateNoticeTests : UpdateNoticeTest {};
    struct HelpCardTests : UpdateNoticeTest {};
}

TEST_F (UpdateNoticeTests, TheBoxInBothLanguagesWithAndWithoutNotes)
{
    struct Case { bool english; bool notes; };
    const Case cases[] = { { false, false }, { false, true }, { true, false }, { true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.english ? "en" : "es") + (c.notes ? " with notes" : " without notes"));
        // A new harness for each case, with language, reply and server all set before the
        // component is built, since its check starts on a timer from construction.
        WindowHarness h;
        h.setLanguage (c.english ? "en" : "es");
        h.site().clearRequests();
        h.site().setResponse (updateReply (c.notes));
        ASSERT_TRUE (h.site().start());
        h.createComponent();

        ASSERT_TRUE (h.waitUntil ([] { return updateBox() != nullptr; }, boxMs));
        auto& box = *updateBox();

        const auto pick = [&] (const char* es, const char* en) { return juce::String::fromUTF8 (c.english ? en : es); };
        EXPECT_EQ (box.getName(), pick ("Hay una versi\xc3\xb3n nueva de Tembra: ", "A new Tembra version is out: ") + "1.3.0");

        const auto note = pick (noteEs, noteEn);
        // The service's notes come first, then one empty line, then the fixed note: in English
        // "Faster", "and lighter", an empty line, "Download the new version...".
        const auto expected = c.notes ? pick ("M\xc3\xa1s r\xc3\xa1pido", "Faster\nand lighter") + "\n\n" + note
                                      : note;   // no blank lines before the note
        EXPECT_EQ (testsupport::alertMessageOf (box), expected);

        juce::StringArray buttons;
        buttons.add (pick ("Descargar", "Download"));
        buttons.add (pick ("M\xc3\xa1s tarde", "Later"));
        EXPECT_EQ (testsupport::alertButtonsOf (box), buttons);

        // Closing the box also keeps it from being found by the next case's updateBox. The
        // opener's list is shared by all four cases, so it must still be empty after the last one.
        answer (box, 1);   // Later
        EXPECT_TRUE (opener.opened.empty());
        EXPECT_EQ (versionRequests (h), 1);
    }
}

TEST_F (UpdateNoticeTests, DownloadHandsTheUpdatesAddressToTheOpener)
{
    WindowHarness h;
    h.site().setResponse (updateReply (false));
    ASSERT_TRUE (h.site().start());
    h.createComponent();

    ASSERT_TRUE (h.waitUntil ([] { return updateBox() != nullptr; }, boxMs));
    answer (*updateBox(), 0);   // Download

    // An assertion and not an expectation, because the next lines read element 0.
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0].kind, Kind::webPage);
    EXPECT_EQ (opener.opened[0].target, juce::String (downloadUrl));

    // An update without an address opens nothing.
    h.probe().showUpdateDialog ({ "1.4.0", {}, {} });
    // No waiting here: the dialog is expected to be open as soon as showUpdateDialog returns.
    ASSERT_NE (updateBox(), nullptr);
    answer (*updateBox(), 0);   // Download
    // Still the one entry from the first box; a second entry would mean the missing address was
    // handed over.
    EXPECT_EQ (opener.opened.size(), 1u);
}

TEST_F (UpdateNoticeTests, LaterOpensNothingAndTheVersionIsNotAnnouncedAgain)
{
    WindowHarness h;
    h.site().setResponse (updateReply (true));
    ASSERT_TRUE (h.site().start());
    h.createComponent();

    ASSERT_TRUE (h.waitUntil ([] { return updateBox() != nullptr; }, boxMs));
    answer (*updateBox(), 1);   // Later
    EXPECT_TRUE (opener.opened.empty());

    // The next start asks again and is told the same version: no box.
    h.destroy();
    h.createComponent();
    // Two requests in total, one per start, and both answered. Looking for the box any earlier
    // would pass merely because the reply had not arrived; the 500 ms after it leave time for a
    // box to open.
    ASSERT_TRUE (h.waitUntil ([&] { return versionRequests (h) == 2 && h.site().finishedCount() >= 2; }, boxMs));
    h.pump (500);
    EXPECT_EQ (updateBox(), nullptr);
    EXPECT_TRUE (opener.opened.empty());
}

// A change of language before the 1500 ms: the old component's task never runs, the rebuilt one's
// does, in the new language.
TEST_F (UpdateNoticeTests, ALanguageChangeWithin1500msChecksOnceFromTheRebuiltComponent)
{
    WindowHarness h;
    h.site().setResponse (updateReply (true));
    ASSERT_TRUE (h.site().start());

    // Taken before the application starts, so the measured time is never shorter than the
    // component's age. The limit of 1400 ms keeps 100 ms clear of the check at 1500 ms.
    const auto started = juce::Time::getMillisecondCounter();
    h.startApplication();
    // The synchronous notification runs the combo box's change handler before this call returns;
    // the effect on useEnglish is still waited for.
    h.probe().languageCombo().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (h.waitUntil ([&] { return useEnglish.load() == 1; }, 1000));
    ASSERT_LT (juce::Time::getMillisecondCounter() - started, 1400u) << "the change came too late to test this";
    EXPECT_EQ (versionRequests (h), 0);

    ASSERT_TRUE (h.waitUntil ([] { return updateBox() != nullptr; }, boxMs));
    // Leaves time for a second check to show up in the count, in case the replaced component's
    // task ran as well.
    h.pump (2000);
    EXPECT_EQ (versionRequests (h), 1);

    // Asked by the rebuilt component: the English box, with the English notes.
    auto& box = *updateBox();
    EXPECT_EQ (box.getName(), "A new Tembra version is out: 1.3.0");
    EXPECT_TRUE (testsupport::alertMessageOf (box).startsWith ("Faster")) << testsupport::alertMessageOf (box);
    answer (box, 1);
}

TEST_F (UpdateNoticeTests, AWindowClosedBefore1500msChecksNothing)
{
    WindowHarness h;
    h.site().setResponse (updateReply (false));
    ASSERT_TRUE (h.site().start());

    h.createComponent();
    h.pump (500);
    h.destroy();
    // With the 500 ms before, 3000 ms have passed since construction, twice the delay, so a check
    // that outlived its component would have been seen.
    h.pump (2500);

    EXPECT_EQ (versionRequests (h), 0);
    EXPECT_EQ (updateBox(), nullptr);
}

//==============================================================================
TEST_F (HelpCardTests, ButtonTextsInBothLanguages)
{
    for (const auto* code : { "es", "en" })
    {
        SCOPED_TRACE (code);
        WindowHarness h;
        h.setLanguage (code);
        h.createComponent();
        auto p = h.probe();

        EXPECT_EQ (p.manualButton().getButtonText(), "Manual");
        // The code is wrapped in a juce::String because comparing two char pointers with == would
        // compare addresses, not text.
        EXPECT_EQ (p.supportButton().getButtonText(), juce::String (code) == "en" ? "Contact support" : "Escribir a soporte");
    }
}

// The manual is always on the maker's own site: TEMBRA_SITE, which points this process's web
// service at a loopback server, does not move it.
TEST_F (HelpCardTests, TheManualOpensTheBuiltInSitesPage)
{
    WindowHarness h;
    // The test proves something only while the two addresses differ: if the service's base were
    // the built-in site, the last check could not tell which of them the button used.
    ASSERT_EQ (siteBaseUrl, juce::String (h.site().baseUrl()));
    ASSERT_NE (siteBaseUrl, juce::String (builtInSiteUrl));

    h.createWindow();
    auto p = h.probe();
    h.click (p.gearButton());
    // The gear brings up the card that holds the button; a real click needs it on screen first.
    ASSERT_TRUE (h.waitUntil ([&] { return p.manualButton().isShowing(); }, 2000));

    h.click (p.manualButton());
    ASSERT_TRUE (h.waitUntil ([&] { return ! opener.opened.empty(); }, 2000));
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0].kind, Kind::webPage);
    EXPECT_EQ (opener.opened[0].target, juce::String (builtInSiteUrl) + "/manual.html");
}

TEST_F (HelpCardTests, TheSupportMailIsAddressedToTheBuiltInMailboxWithTheVersion)
{
    WindowHarness h;
    h.createWindow();
    auto p = h.probe();
    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.supportButton().isShowing(); }, 2000));

    h.click (p.supportButton());
    ASSERT_TRUE (h.waitUntil ([&] { return ! opener.opened.empty(); }, 2000));
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0].kind, Kind::mail);
    // The mail link percent-encodes the space in the subject: %20 stands between the name and the
    // version.
    EXPECT_EQ (opener.opened[0].target, "mailto:" + juce::String (builtInSupportMailbox) + "?subject=Tembra%201.2.0");
}
