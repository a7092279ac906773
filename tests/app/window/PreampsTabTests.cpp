// The Preamps tab against emulated consoles on loopback: what the panel shows of the console's
// routing, the boxes that confirm a change, and what reaches the console after them.
#include "support/AlertBoxes.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;
using Value = ConsoleEmulator::Value;

namespace
{
    // The index is the block of eight channels, block b starting at channel 8 * b + 1, and the
    // text is the tail of its address, as in "/config/routing/CARD/9-16" for block 1.
    const char* blockNames[] { "1-8", "9-16", "17-24", "25-32" };

    // 1 is the first button (Change), 0 the second (Cancel).
    void answer (juce::AlertWindow& box, int result)
    {
        // JUCE runs the callbacks of a modal box later, from the message loop, so the change is
        // not yet sent when this returns. The wait lets the box close and the pump lets the
        // datagrams arrive. Callers do not touch the box after this.
        box.exitModalState (result);
        WindowHarness::waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
        WindowHarness::pump (50);
    }

    // The sets (datagrams with an argument) the console received since mark.
    std::vector<std::pair<juce::String, int>> setsSince (const ConsoleEmulator& console, size_t mark)
    {
        std::vector<std::pair<juce::String, int>> sets;
        // A copy, so datagrams that arrive during the loop do not change the list being walked.
        const auto all = console.receivedAt (console.port());
        for (size_t i = mark; i < all.size(); ++i)
        {
            const auto& d = all[i];
            // A query is its address with no argument. A datagram of exactly that size for the
            // same address carries no value and is skipped.
            if (d.bytes.getSize() == ConsoleLink::makeOscQuery (d.oscAddress).getSize())
                continue;

            // OSC puts an int32 argument last, in big-endian order: the bytes 00 00 00 5a read as
            // 90. This holds for sets with one integer; a float would come out as its raw bits.
            // The casts to unsigned come before the shifts because a high byte of 128 or more
            // would overflow a signed int.
            const auto* b = static_cast<const juce::uint8*> (d.bytes.getData()) + d.bytes.getSize() - 4;
            sets.emplace_back (d.oscAddress, (int) (((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16)
                                                     | ((juce::uint32) b[2] << 8) | b[3]));
        }
        return sets;
    }

    // Tests with one scenario use this harness and mostly connect through start(). Tests that loop
    // over cases declare their own harness inside the loop, which hides this one, so each case
    // begins with a new window and new consoles.
    struct PreampsTabTests : ::testing::Test
    {
        WindowHarness h;

        // The component with console 1 connected and its whole state answered.
        MainComponentProbe start (ConsoleEmulator& console)
        {
            h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
            h.createComponent();
            auto p = h.probe();
            // The query waited for depends on the console's port, since an X Air is not asked for
            // the X32 user outs.
            const auto lastQuery = console.port() == ConsoleLink::x32Port ? juce::String ("/config/userrout/out/48")
                                                                           : juce::String ("/ch/12/config/name");
            // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not
            // compile in a function that returns the probe. After a failure here the test goes on.
            EXPECT_TRUE (h.waitUntil ([&] { return p.console (0).responding && console.countReceived (lastQuery) > 0; }));
            // The count above only proves that the query reached the console. Pumping gives its
            // answer time to come back and be shown.
            h.pump (300);
            p.showTab (2);
            return p;
        }
    };
}

TEST_F (PreampsTabTests, X32PanelShowsTheConsolesRoutingAndWhatCanBeChosen)
{
    struct Case
    {
        const char* name;
        const char* model;
        const char* language;
        // Addresses and values set on top of the console's preset, which routes blocks 0 to 3 to
        // the local values 0 to 3.
        std::vector<std::pair<juce::String, int>> state;
        // Item ids of the block combos, which are the routing value plus 1 because JUCE keeps id 0
        // for "nothing selected". A card value of 12 is expected as 13.
        int blockSelected[4];
        bool localItemsEnabled[4];
        // The per-channel combos use the value itself as the id, without the plus 1 of the block
        // combos.
        int lastEnabledLocalUserOut;
        // UTF-8 bytes. The Spanish literals are split after \xad because the "d" that follows is a
        // hex digit and would be read as part of the escape.
        const char* status;
        juce::uint32 statusColour;
    };

    // The combo follows the card output and not the inputs: with IN/1-8 at 4 and the card at 0,
    // block 0 still shows id 1 and the difference goes to the warning. Block 17-24 has 12 on both
    // sides, so it shows 13 and adds no warning. Value 27 on the card is a User Out block, which
    // may differ from the inputs without one. Value 20 has no item, so its combo shows id 0.
    const Case cases[] = {
        { "local blocks", "X32", "es", {}, { 1, 2, 3, 4 }, { true, true, true, true }, 32,
          "Ruteo le\xc3\xad" "do de la consola. X32: 32 entradas locales.", 0xff8b8f96 },
        { "local blocks in English", "X32", "en", {}, { 1, 2, 3, 4 }, { true, true, true, true }, 32,
          "Routing read from the console. X32: 32 local inputs.", 0xff8b8f96 },
        { "M32 rack: 16 local preamps", "M32R", "en", {}, { 1, 2, 3, 4 }, { true, true, false, false }, 16,
          "Routing read from the console. M32R: 16 local inputs.", 0xff8b8f96 },
        { "card and inputs apart", "X32", "en",
          { { "/config/routing/IN/1-8", 4 }, { "/config/routing/CARD/17-24", 12 }, { "/config/routing/IN/17-24", 12 } },
          { 1, 2, 13, 4 }, { true, true, true, true }, 32,
          "Warning:\nChannels 1-8: the card uses Local 1-8, the M32 inputs AES50-A 1-8.", 0xffe8a33d },
        { "a User Out block differs from its inputs without a warning", "X32", "en",
          { { "/config/routing/CARD/9-16", 27 } }, { 1, 28, 3, 4 }, { true, true, true, true }, 32,
          "Routing read from the console. X32: 32 local inputs.", 0xff8b8f96 },
        { "a source the list lacks", "X32", "es", { { "/config/routing/CARD/25-32", 20 }, { "/config/routing/IN/25-32", 20 } },
          { 1, 2, 3, 0 }, { true, true, true, true }, 32,
          "Ruteo le\xc3\xad" "do de la consola. X32: 32 entradas locales.", 0xff8b8f96 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        WindowHarness h;
        h.setLanguage (k.language);
        auto& console = h.addConsole (1, ConsoleEmulator::Family::x32, k.model);
        // Set before the component exists, so the first answers already carry these values.
        for (auto& [address, value] : k.state)
            console.setValue (address, Value::integer (value));

        h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
        h.createComponent();
        auto p = h.probe();
        ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding && console.countReceived ("/config/userrout/out/48") > 0; }));
        // Every routing answer in, then the panel as it shows them.
        ASSERT_TRUE (h.waitUntil ([&]
        {
            // Compares what the app holds with what the emulator holds, for both the card and the
            // inputs of every block. One value still on its way would leave a start value in the
            // panel and could pass for the console's.
            for (int b = 0; b < 4; ++b)
            {
                Value card, in;
                console.getValue (juce::String ("/config/routing/CARD/") + blockNames[b], card);
                console.getValue (juce::String ("/config/routing/IN/") + blockNames[b], in);
                if (p.console (0).getCardRouting (b) != card.i || p.console (0).getInRouting (b) != in.i)
                    return false;
            }
            return true;
        }));
        // The link can have the values before the panel is redrawn, so the text is waited for too.
        // If it never comes, the message prints the text that was there.
        ASSERT_TRUE (h.waitUntil ([&] { return p.routingStatusLabel().getText() == juce::String::fromUTF8 (k.status); }))
            << p.routingStatusLabel().getText();

        EXPECT_EQ (p.routingStatusLabel().findColour (juce::Label::textColourId), juce::Colour (k.statusColour));

        for (int b = 0; b < 4; ++b)
        {
            auto& combo = *p.blockCombos()[b];
            EXPECT_EQ (combo.getSelectedId(), k.blockSelected[b]) << b;
            EXPECT_TRUE (combo.isEnabled());
            // Ids 1 to 4 are the local blocks. With 16 local inputs only 1-8 and 9-16 can be
            // picked, in every one of the four combos.
            for (int id = 1; id <= 4; ++id)
                EXPECT_EQ (combo.isItemEnabled (id), k.localItemsEnabled[id - 1]) << b << " " << id;
            // Ids 5 and 27 stand for values 4 and 26, which are not local blocks, so they stay
            // available whatever the model.
            EXPECT_TRUE (combo.isItemEnabled (5) && combo.isItemEnabled (27));
        }
        // Only the last case gets here. It runs in Spanish, hence the Spanish text.
        if (k.blockSelected[3] == 0)
        {
            EXPECT_EQ (p.blockCombos()[3]->getTextWhenNothingSelected(), juce::String::fromUTF8 ("Otra fuente"));
        }

        auto& row = *p.userOutCombos()[0];
        EXPECT_TRUE (row.isItemEnabled (k.lastEnabledLocalUserOut));
        // With 32 local inputs the next id is 33, the first AES50-A input, which must stay
        // enabled. The check for a disabled neighbour therefore only applies to smaller models: on
        // the M32R, 16 is enabled and 17 is not.
        if (k.lastEnabledLocalUserOut < 32)
        {
            EXPECT_FALSE (row.isItemEnabled (k.lastEnabledLocalUserOut + 1));
        }
        EXPECT_TRUE (row.isItemEnabled (33) && row.isItemEnabled (128));
    }
}

// Every block's card output apart from its inputs: four warnings, each a line or two, all of
// them on the screen in the status row, whole, as the label draws its text with room to spare.
TEST_F (PreampsTabTests, EveryRoutingWarningReadsWholeInTheStatusRow)
{
    // The rows, from the top of the image, that hold anything but the card's colour.
    const auto inkRows = [] (const juce::Image& image)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! testsupport::closeColours (image.getPixelAt (x, y), Palette::card, 24))
                {
                    // The first inked row is kept, while the last moves down with each one found.
                    // One pixel is enough to count a row, so the scan leaves it there.
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        return juce::Range<int> (first, last + 1);
    };

    for (const char* language : { "es", "en" })
    {
        SCOPED_TRACE (language);
        WindowHarness h;
        h.setLanguage (language);
        auto& console = h.addConsole (11, ConsoleEmulator::Family::x32, "M32");
        // None of these is the block's own local value, 0 to 3, which the inputs keep, so all four
        // blocks differ.
        const int cards[] { 4, 15, 9, 5 };   // AES50-A 1-8, AES50-B 41-48, AES50-A 41-48, AES50-A 9-16
        for (int b = 0; b < 4; ++b)
            console.setValue (juce::String ("/config/routing/CARD/") + blockNames[b], Value::integer (cards[b]));
        h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
        auto& window = h.createWindow();
        auto p = h.probe();

        auto& status = p.routingStatusLabel();
        // Five lines are the heading and one warning for each block. With fewer, some routing
        // answers are still to come.
        ASSERT_TRUE (h.waitUntil ([&] { return status.getText().containsChar ('\n')
                                               && juce::StringArray::fromLines (status.getText()).size() == 5; }))
            << status.getText();
        EXPECT_TRUE (status.getText().endsWith (juce::String::fromUTF8 (juce::String (language) == "en"
            ? "Channels 25-32: the card uses AES50-A 9-16, the M32 inputs Local 25-32."
            : "Canales 25-32: la tarjeta usa AES50-A 9-16, las entradas de la M32 Local 25-32."))) << status.getText();

        h.click (p.gearButton());
        // Both the component and the native window must have reached the new width, because the
        // label's width decides where the text wraps and so how tall it is.
        ASSERT_TRUE (h.waitUntil ([&] { return window.getWidth() == 400 && h.screenBoundsOf (h.windowHandle()).getWidth() == 400; }));
        h.click (*p.tabButtons()[2]);
        ASSERT_TRUE (h.waitUntil ([&] { return status.isShowing(); }));

        // The whole text, drawn by a label like it with room below.
        juce::Label whole;
        // The label only borrows this look and feel. It is taken off again after painting, before
        // the label is destroyed.
        whole.setLookAndFeel (&p.lookAndFeel());
        whole.setFont (status.getFont());
        whole.setColour (juce::Label::textColourId, status.findColour (juce::Label::textColourId));
        whole.setJustificationType (status.getJustificationType());
        // Font, scale, border and width all affect wrapping. If one differed from the real label,
        // the reference could break its lines elsewhere and the rows would not be comparable.
        whole.setMinimumHorizontalScale (status.getMinimumHorizontalScale());
        whole.setBorderSize (status.getBorderSize());
        whole.setText (status.getText(), juce::dontSendNotification);
        whole.setSize (status.getWidth(), 600);
        juce::Image reference (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true);
        {
            // The inner braces end the Graphics before the image is read, since some image types
            // only finish drawing then.
            juce::Graphics g (reference);
            // inkRows counts whatever is not this colour. On the black of a cleared image every
            // row would count as ink.
            g.fillAll (Palette::card);
            whole.paintEntireComponent (g, false);
        }
        whole.setLookAndFeel (nullptr);
        const auto expected = inkRows (reference);
        // Guards the comparison itself: a blank or cut reference could otherwise agree with an
        // equally blank screen. Five lines at 12 pixels make 60.
        ASSERT_GT (expected.getLength(), 5 * 12) << "five lines at least";

        // What the screen shows of the row: the part of it inside the page's visible area.
        const auto row = status.getScreenBounds();
        const auto visible = row.getIntersection (p.settingsViewport().getScreenBounds());
        // The row's top left corner must be in view, so that rows counted from the top of the
        // screen image and of the reference mean the same. Only the bottom can then be cut off.
        ASSERT_EQ (visible.getPosition(), row.getPosition());
        EXPECT_LE (expected.getEnd(), visible.getHeight()) << "the text runs past the visible row";
        juce::Range<int> shown;
        // The screen can lag behind the component, so it is read again until it matches. The
        // result is not used: on a timeout the checks below fail with the last rows seen.
        h.waitUntil ([&]
        {
            shown = inkRows (h.screenPixels (visible));
            return std::abs (shown.getStart() - expected.getStart()) <= 1 && std::abs (shown.getEnd() - expected.getEnd()) <= 1;
        });
        EXPECT_NEAR (shown.getStart(), expected.getStart(), 1);
        EXPECT_NEAR (shown.getEnd(), expected.getEnd(), 1) << "the last line on the screen";

        // Its card holds it, and the next card starts below it.
        const auto& pageCards = p.settingsContent().cards;
        ASSERT_GE (pageCards.size(), 2);
        EXPECT_TRUE (pageCards[0].contains (status.getBounds()));
        EXPECT_GT (pageCards[1].getY(), status.getBottom());
    }
}

// A row can be changed only while the card output of its block of eight is a User Out source. Here
// only block 9-16 is, so rows 8 and 17 on either side of it stay disabled.
TEST_F (PreampsTabTests, UserOutRowsFollowTheirBlock)
{
    auto& console = h.addConsole (2);
    console.setValue ("/config/routing/CARD/9-16", Value::integer (27));   // User Out 9-16
    console.setValue ("/config/userrout/out/09", Value::integer (0));     // off
    console.setValue ("/config/userrout/out/10", Value::integer (200));   // not a preamp
    console.setValue ("/config/userrout/out/11", Value::integer (40));    // AES50-A 8
    auto p = start (console);

    // Row 11 shows 40 only when both the block's routing and that row's own value have arrived.
    ASSERT_TRUE (h.waitUntil ([&] { return p.userOutCombos()[10]->getSelectedId() == 40; }));

    // Rows count from 1, as on the screen, and the combos from 0. A selected id of 0 goes with a
    // text shown in its place; a null text is not checked.
    struct Row { int row; int selected; bool enabled; const char* text; };
    const Row rows[] = {
        { 1, 0, false, "Bloque no est\xc3\xa1 en User Out" },
        { 8, 0, false, "Bloque no est\xc3\xa1 en User Out" },
        { 9, 0, true, "OFF" },
        { 10, 0, true, "Otra fuente" },
        { 11, 40, true, nullptr },
        { 12, 12, true, nullptr },   // the preset: user out 12 from local 12
        { 17, 0, false, "Bloque no est\xc3\xa1 en User Out" },
    };

    for (const auto& r : rows)
    {
        auto& combo = *p.userOutCombos()[r.row - 1];
        EXPECT_EQ (combo.getSelectedId(), r.selected) << r.row;
        EXPECT_EQ (combo.isEnabled(), r.enabled) << r.row;
        if (r.text != nullptr)
        {
            EXPECT_EQ (combo.getTextWhenNothingSelected(), juce::String::fromUTF8 (r.text)) << r.row;
        }
        EXPECT_EQ (p.userOutLabels()[r.row - 1]->getText(), juce::String (r.row).paddedLeft ('0', 2));
    }
}

TEST_F (PreampsTabTests, WithoutALiveConsoleNothingCanBeChanged)
{
    h.setLanguage ("en");
    h.createComponent();
    auto p = h.probe();
    // No console will answer and cause a refresh, so the panel is filled by hand.
    p.refreshRoutingPanel();

    EXPECT_EQ (p.routingStatusLabel().getText(), "Connect the console to see and change the routing.");
    for (auto* combo : p.blockCombos())
        EXPECT_FALSE (combo->isEnabled());
    for (auto* combo : p.userOutCombos())
        EXPECT_FALSE (combo->isEnabled());
    EXPECT_EQ (p.blockCombos()[0]->getSelectedId(), 1);   // the start values: local blocks
}

TEST_F (PreampsTabTests, ARoutingChangeIsSentOnlyAfterTheBox)
{
    // The block is an index from 0 and the source a routing value, which the combo shows as source
    // + 1. An ordinary source goes to the card and the inputs; User Out sources 27 and 28 go to
    // the card alone, and the message says so. A null message is not checked.
    struct Case { const char* language; int block; int source; bool change;
                  std::vector<std::pair<juce::String, int>> sent; const char* title; const char* message; };
    const Case cases[] = {
        { "en", 0, 4, true, { { "/config/routing/CARD/1-8", 4 }, { "/config/routing/IN/1-8", 4 } }, "Change routing",
          "Channels 1-8 will use AES50-A 1-8.\n\nThe card output (what LV1 receives) and the M32 inputs change on the "
          "console. The audio of those channels changes instantly." },
        { "es", 1, 27, true, { { "/config/routing/CARD/9-16", 27 } }, "Cambiar ruteo",
          "Los canales 9-16 pasar\xc3\xa1n a usar User Out 9-16.\n\nSe cambia la salida de tarjeta (lo que recibe LV1). "
          "Despu\xc3\xa9s eliges el preamp de cada canal abajo, en \"Preamp por canal\". El audio cambia al instante." },
        { "en", 2, 28, true, { { "/config/routing/CARD/17-24", 28 } }, "Change routing",
          "Channels 17-24 will use User Out 17-24.\n\nThe card output (what LV1 receives) changes. Then pick the "
          "preamp of each channel below, in \"Preamp per channel (User Out)\". The audio changes instantly." },
        { "en", 3, 10, false, {}, "Change routing", nullptr },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.language + juce::String (" ") + juce::String (k.block));
        WindowHarness h;
        h.setLanguage (k.language);
        auto& console = h.addConsole (3);
        h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
        h.createComponent();
        auto p = h.probe();
        ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding && console.countReceived ("/config/userrout/out/48") > 0; }));
        h.pump (300);

        auto& combo = *p.blockCombos()[k.block];
        // Taken after startup has settled, so that what follows is due to the choices below.
        const auto mark = console.receivedAt (console.port()).size();

        // The source it has already: nothing to confirm.
        combo.setSelectedId (k.block + 1, juce::sendNotificationSync);
        EXPECT_EQ (testsupport::openAlertBox(), nullptr);

        // The synchronous notification runs the change handler inside this call, so the box can be
        // looked for on the next line.
        combo.setSelectedId (k.source + 1, juce::sendNotificationSync);
        auto* box = testsupport::openAlertBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), juce::String::fromUTF8 (k.title));
        if (k.message != nullptr)
        {
            EXPECT_EQ (testsupport::alertMessageOf (*box), juce::String::fromUTF8 (k.message));
        }
        const auto buttons = juce::String (k.language) == "en" ? juce::StringArray ("Change", "Cancel")
                                                               : juce::StringArray ("Cambiar", "Cancelar");
        EXPECT_EQ (testsupport::alertButtonsOf (*box), buttons);
        // Queries may still be logged while the box is open. setsSince drops them, so this only
        // fails if a value was sent.
        EXPECT_TRUE (setsSince (console, mark).empty()) << "nothing before the answer";

        answer (*box, k.change ? 1 : 0);
        EXPECT_EQ (setsSince (console, mark), k.sent);

        // Cancel must put the combo back on the source the console has, which in the preset is the
        // block's own local one: block 3 returns to id 4 although 11 was picked.
        const int expected = k.change ? k.source + 1 : k.block + 1;
        EXPECT_EQ (combo.getSelectedId(), expected);

        // The console's answers to the re-query 500 ms later keep the panel where it is.
        if (k.change)
        {
            ASSERT_TRUE (h.waitUntil ([&] { return console.countReceived (juce::String ("/config/routing/CARD/") + blockNames[k.block]) >= 3; }, 2000));
            h.pump (200);
            EXPECT_EQ (combo.getSelectedId(), expected);
            // The link keeps the console's raw value, one less than the combo's id.
            EXPECT_EQ (p.console (0).getCardRouting (k.block), k.source);
        }
    }
}

TEST_F (PreampsTabTests, AUserOutChangeNamesTheRowsChannelAndUserOut)
{
    h.setLanguage ("en");
    auto& console = h.addConsole (4);
    // Without a User Out source on block 17-24, row 19 would stay disabled.
    console.setValue ("/config/routing/CARD/17-24", Value::integer (28));   // User Out 17-24
    console.setValue ("/config/userrout/out/19", Value::integer (0));
    auto p = start (console);
    ASSERT_TRUE (h.waitUntil ([&] { return p.userOutCombos()[18]->isEnabled(); }));

    const auto mark = console.receivedAt (console.port()).size();
    // Ids 1 to 32 are local inputs, 33 to 80 AES50-A and 81 to 128 AES50-B, so 90 is the tenth
    // input of AES50-B.
    p.userOutCombos()[18]->setSelectedId (90, juce::sendNotificationSync);   // AES50-B 10

    auto* box = testsupport::openAlertBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Change preamp");
    EXPECT_EQ (testsupport::alertMessageOf (*box), "Channel 19 will use preamp AES50-B 10 (User Out 19).\n\nThe audio of that channel changes instantly.");

    answer (*box, 1);
    // The extra parentheses keep the commas of the vector's type and braces from being read as
    // separate macro arguments.
    EXPECT_EQ (setsSince (console, mark), (std::vector<std::pair<juce::String, int>> { { "/config/userrout/out/19", 90 } }));
    EXPECT_EQ (p.userOutCombos()[18]->getSelectedId(), 90);
}

TEST_F (PreampsTabTests, TheBoxSendsWhatWasChosenWhenItOpenedEvenAfterTheConsoleMoved)
{
    auto& console = h.addConsole (5);
    auto p = start (console);

    const auto mark = console.receivedAt (console.port()).size();
    p.blockCombos()[1]->setSelectedId (11, juce::sendNotificationSync);   // AES50-B 1-8
    auto* box = testsupport::openAlertBox();
    ASSERT_NE (box, nullptr);

    // The console changes meanwhile: the panel follows it, the box does not.
    console.setValue ("/config/routing/CARD/9-16", Value::integer (5));
    console.pushValue ("/config/routing/CARD/9-16", Value::integer (5));
    // The panel must have moved before the answer is given. Otherwise sending 10, the value behind
    // id 11, would not show that the box keeps its own choice.
    ASSERT_TRUE (h.waitUntil ([&] { return p.blockCombos()[1]->getSelectedId() == 6; }));

    answer (*box, 1);
    EXPECT_EQ (setsSince (console, mark), (std::vector<std::pair<juce::String, int>> {
                                              { "/config/routing/CARD/9-16", 10 }, { "/config/routing/IN/9-16", 10 } }));
}

TEST_F (PreampsTabTests, ABoxLeftOpenWhenTheComponentGoesSendsNothing)
{
    auto& console = h.addConsole (6);
    auto p = start (console);
    const auto mark = console.receivedAt (console.port()).size();

    p.blockCombos()[0]->setSelectedId (6, juce::sendNotificationSync);
    auto* box = testsupport::openAlertBox();
    ASSERT_NE (box, nullptr);
    // Becomes null if the box is deleted together with the component, so both outcomes can be
    // handled without touching a dead pointer.
    juce::Component::SafePointer<juce::Component> boxStillThere (box);

    h.destroy();
    // If the box outlives the component it is answered with Change, the one answer that could
    // still send something.
    if (boxStillThere != nullptr)
        boxStillThere->exitModalState (1);
    // The box's callback runs from the message loop, so a late send would only show after pumping.
    h.pump (200);

    EXPECT_TRUE (setsSince (console, mark).empty());
}

TEST_F (PreampsTabTests, SecondConsoleRowsAreNumberedFrom33)
{
    auto& one = h.addConsole (7);
    auto& two = h.addConsole (8);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.createComponent();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (1).responding && two.countReceived ("/config/userrout/out/48") > 0; }));
    h.pump (300);

    // Combo ids start at 1 and console indexes at 0, so id 2 is console 1.
    p.routingConsoleCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.routingConsole(), 1);
    // The second console adds 32 to the channel numbers: block b runs from 33 + 8 * b to 40 + 8 *
    // b, which makes block 3 channels 57-64.
    EXPECT_EQ (p.blockLabels()[0]->getText(), "Canales 33-40");
    EXPECT_EQ (p.blockLabels()[3]->getText(), "Canales 57-64");
    EXPECT_EQ (p.userOutLabels()[0]->getText(), "33");
    EXPECT_EQ (p.userOutLabels()[31]->getText(), "64");

    // A change asked on console 2's view goes to console 2, channels 33-40 named in the box.
    const auto mark1 = one.receivedAt (one.port()).size();
    const auto mark2 = two.receivedAt (two.port()).size();
    p.blockCombos()[0]->setSelectedId (5, juce::sendNotificationSync);
    auto* box = testsupport::openAlertBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (testsupport::alertMessageOf (*box).startsWith ("Los canales 33-40 "));
    answer (*box, 1);

    EXPECT_TRUE (setsSince (one, mark1).empty());
    // One for the card and one for the inputs, as id 5 is value 4, an AES50-A block and not a User
    // Out one.
    EXPECT_EQ (setsSince (two, mark2).size(), 2u);
}

TEST_F (PreampsTabTests, XAirTableShowsTheInputsOfTheModel)
{
    h.setLanguage ("en");
    auto& console = h.addConsole (9, ConsoleEmulator::Family::xair, "XR12");
    // Loaded before the single values below, so that they stand on top of the preset.
    console.loadPresetState (12);
    // The gain travels as a fraction from 0 to 1. Both values here fit -12 + 72 * value: a third
    // gives 24 - 12 = +12.0 dB, and 0.118055 gives 8.5 - 12 = -3.5 dB.
    console.setValue ("/headamp/03/gain", Value::floating (1.0f / 3.0f));    // +12.0 dB
    console.setValue ("/headamp/04/gain", Value::floating (0.118055f));      // -3.5 dB
    console.setValue ("/headamp/03/phantom", Value::integer (1));
    console.setValue ("/headamp/04/phantom", Value::integer (0));
    // An empty name must fall back to the input's number, "Input 5" in the table below.
    console.setValue ("/ch/05/config/name", Value::string (""));
    auto p = start (console);

    ASSERT_TRUE (h.waitUntil ([&] { return p.xAirPhantomLabels()[2]->getText() == "+12.0 dB   48V"; }))
        << p.xAirPhantomLabels()[2]->getText();

    EXPECT_TRUE (p.xAirNote().getText().startsWith ("XR12: LV1 channel 1 is input 1, channel 2 is input 2... up to input 12."));

    // Rows count from 0 here. A null gain means the label is not checked, while an empty string
    // demands that it be empty.
    struct Row { int row; const char* channel; const char* input; juce::uint32 inputColour; const char* gain; juce::uint32 gainColour; };
    // With 12 inputs, row 11 is the last real one, so rows 12 and 15 are greyed and show no gain.
    // Phantom power adds "48V" and turns the gain red.
    const Row rows[] = {
        { 0, "01", "Ch 1", 0xffe7e8ea, nullptr, 0 },
        { 2, "03", "Ch 3", 0xffe7e8ea, "+12.0 dB   48V", 0xffe5534b },
        { 3, "04", "Ch 4", 0xffe7e8ea, "-3.5 dB", 0xffe7e8ea },
        { 4, "05", "Input 5", 0xffe7e8ea, nullptr, 0 },
        { 12, "13", "(not on this model)", 0xff5b5f66, "", 0xffe7e8ea },
        { 15, "16", "(not on this model)", 0xff5b5f66, "", 0xffe7e8ea },
    };

    for (const auto& r : rows)
    {
        EXPECT_EQ (p.xAirChannelLabels()[r.row]->getText(), r.channel);
        EXPECT_EQ (p.xAirInputLabels()[r.row]->getText(), r.input) << r.row;
        EXPECT_EQ (p.xAirInputLabels()[r.row]->findColour (juce::Label::textColourId), juce::Colour (r.inputColour)) << r.row;
        if (r.gain != nullptr)
        {
            EXPECT_EQ (p.xAirPhantomLabels()[r.row]->getText(), r.gain) << r.row;
            EXPECT_EQ (p.xAirPhantomLabels()[r.row]->findColour (juce::Label::textColourId), juce::Colour (r.gainColour)) << r.row;
        }
    }
}

TEST_F (PreampsTabTests, XAirValuesNotYetReceivedShowADashAndAModelNotYetKnownAnEmptyName)
{
    h.createComponent();
    auto p = h.probe();
    // A reference to the component's own link, so the values set below are the ones the table
    // reads.
    auto& link = p.console (0);
    link.isXAir = true;   // as after a first answer on the X Air port, before "/xinfo"
    link.numLocalPreamps = 16;
    p.refreshXAirPreampTable();

    // The note begins with the model's name, so with none known yet the text starts at the colon.
    EXPECT_TRUE (p.xAirNote().getText().startsWith (": el canal 1 de LV1 es la entrada 1")) << p.xAirNote().getText();
    // The em dash, built from its code so that it does not depend on the encoding of the source
    // file.
    EXPECT_EQ (p.xAirPhantomLabels()[0]->getText(), juce::String::charToString ((juce::juce_wchar) 0x2014));
    // All 16 inputs count as present, so the last row shows its number in place of the name that
    // has not arrived, and not the text for inputs the model lacks.
    EXPECT_EQ (p.xAirInputLabels()[15]->getText(), "Entrada 16");
}
