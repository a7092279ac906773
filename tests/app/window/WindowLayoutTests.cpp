// Layout, painting and page switching of the real component and window: the bounds of both
// faces, the cards of every tab, which widgets each state shows, and the pixels that carry a rule.
#include "support/Lv1TestWindow.h"
#include "support/Lv1FrameRenderer.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;
using Rect = juce::Rectangle<int>;

namespace
{
    // Googletest builds a new fixture for each test, so the harness and whatever it created start
    // afresh. A test takes one of two routes: component() for a component without a window, sized
    // by setFace, or h.createWindow() where real clicks, stacking or screen pixels matter.
    struct WindowLayoutTests : ::testing::Test
    {
        WindowHarness h;

        MainComponentProbe component()
        {
            // The component has to exist before the probe is asked for, as the probe reaches into
            // it. A test that calls h.destroy() must come back here for a new probe before it goes
            // on.
            h.createComponent();
            return h.probe();
        }

        // Opens or closes the page of a component without a window, at the size the window would give it.
        static void setFace (MainComponentProbe& p, bool open, int w, int h)
        {
            // The face is chosen before the size, so that the layout run by the new size already
            // knows which face to place.
            p.c.setSettingsOpen (open);
            p.c.setSize (w, h);
            // JUCE calls resized() from setSize only when the size really changes. The explicit
            // call makes sure the chosen face is laid out even if the component already had this
            // size.
            p.c.resized();
        }

        static juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
    };

    // The glyphs a component paints itself (its children left out), as the renderer is asked to
    // draw them: what a line of text really shows, squeezed or cut with an ellipsis.
    struct Glyph { int number; juce::Font font; juce::Point<float> at; };

    // Stands in for the software renderer and notes each glyph with the font set at that moment. A
    // squeezed line has its horizontal scale in that font, which lets readLine measure the text as
    // it was drawn.
    struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        explicit GlyphRecorder (const juce::Image& image) : LowLevelGraphicsSoftwareRenderer (image) {}

        void drawGlyph (int number, const juce::AffineTransform& t) override
        {
            // The translation of the transform is the glyph's origin: its left end on the
            // baseline, relative to the origin of the graphics context. paint() is called directly
            // on the component, so these are the component's own coordinates.
            glyphs.push_back ({ number, getFont(), { t.getTranslationX(), t.getTranslationY() } });
            LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
        }

        // Kept in painting order, which need not be reading order; glyphsDrawnIn picks out an area
        // and sorts it.
        std::vector<Glyph> glyphs;
    };

    // The glyphs painted on baselines inside area, left to right.
    std::vector<Glyph> glyphsDrawnIn (juce::Component& c, Rect area)
    {
        // At least 1 x 1, because an image without width or height has no pixels to draw into. The
        // image starts transparent.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        GlyphRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            // Calling paint() itself, not paintEntireComponent(), is what leaves the children out:
            // a label lying over the area adds no glyphs.
            c.paint (g);
        }
        std::vector<Glyph> inside;
        // The test is on the baseline origin, not on the glyph's shape. A line whose baseline lies
        // below the area is dropped even if its letters reach into it, and the right and bottom
        // edges do not count as inside.
        for (const auto& glyph : recorder.glyphs)
            if (area.toFloat().contains (glyph.at))
                inside.push_back (glyph);
        // Sorting by x alone gives reading order for one line only. An area holding two baselines
        // would mix their letters, so callers pass an area that covers a single line.
        std::sort (inside.begin(), inside.end(), [] (const Glyph& a, const Glyph& b) { return a.at.x < b.at.x; });
        return inside;
    }

    // A line's glyphs against a text: what they spell (an unknown glyph as '?', a dot of an
    // ellipsis as '.') and where they end.
    struct DrawnLine
    {
        juce::String spelt;
        bool whole = false;       // exactly the text's glyphs
        // Both in the coordinates of the painted component: left is the origin of the first glyph,
        // right the end of the last one's advance.
        float left = 0, right = 0;
    };

    // Lays the expected text out in the font that was really used and compares glyph numbers, so a
    // squeezed line still counts as whole while one cut with an ellipsis does not. With nothing
    // drawn it returns an empty line whose whole is false.
    DrawnLine readLine (const std::vector<Glyph>& drawn, const juce::String& text)
    {
        DrawnLine line;
        if (drawn.empty())
            return line;

        // The first glyph's font stands for the entire line, including any horizontal squeeze, so
        // the widths taken from it below are the drawn widths.
        const auto& font = drawn.front().font;
        juce::Array<int> numbers;
        juce::Array<float> xs;
        font.getGlyphPositions (text, numbers, xs);
        std::vector<int> expected;
        std::map<int, juce::juce_wchar> characters;
        auto t = text.getCharPointer();
        // Pairs the i-th glyph with the i-th character, which needs a font that gives one glyph
        // per character. The second condition stops the loop should there be more glyphs than
        // characters.
        for (int i = 0; i < numbers.size() && ! t.isEmpty(); ++i)
        {
            const auto ch = t.getAndAdvance();
            characters[numbers[i]] = ch;
            // Whitespace is not drawn as a glyph, so it must not be expected either: "Sin preamp"
            // has ten characters but nine expected glyphs.
            if (! juce::CharacterFunctions::isWhitespace (ch))
                expected.push_back (numbers[i]);
        }
        juce::Array<int> dot;
        juce::Array<float> dotXs;
        font.getGlyphPositions (".", dot, dotXs);

        std::vector<int> got;
        for (const auto& glyph : drawn)
        {
            got.push_back (glyph.number);
            // The dot is looked for first, so the dots of an ellipsis are spelt as '.' even when
            // the text has no dot of its own. The count() check keeps operator[] from adding empty
            // entries for unknown glyphs.
            line.spelt += glyph.number == dot[0] ? juce::juce_wchar ('.')
                          : characters.count (glyph.number) != 0 ? characters[glyph.number] : juce::juce_wchar ('?');
        }

        line.whole = got == expected;
        line.left = drawn.front().at.x;
        // getGlyphPositions gives one offset more than there are glyphs, and the last is the width
        // of the whole text. A cut line ends in an ellipsis instead, so its end is the last
        // glyph's origin plus the width of one dot.
        line.right = line.whole ? line.left + xs.getLast()
                                : drawn.back().at.x + drawn.back().font.getStringWidthFloat (".");
        return line;
    }

    ::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        if (testsupport::closeColours (actual, expected, tolerance))
            return ::testing::AssertionSuccess();
        // Returning an AssertionResult lets EXPECT_TRUE print both colours, alpha included, in
        // place of a bare "false".
        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
    }
}

//==============================================================================
TEST_F (WindowLayoutTests, BoundsOfBothFacesAtTheUsualSizes)
{
    auto p = component();
    // The table below holds for this size only, so the test stops here if the component starts out
    // with another one.
    ASSERT_EQ (p.c.getWidth(), 176);
    ASSERT_EQ (p.c.getHeight(), 156);

    // Bounds are functions, not values, because each row is read again after each change of face.
    // An empty rectangle mostly means "not checked in this face"; the loops name the exceptions.
    struct Row { const char* name; std::function<Rect()> bounds; Rect compact, settings; };
    // The header buttons keep their distance from the right edge: close is at width - 27, so 149
    // of 176 and 373 of 400. The tabs share the width less 6 px at each side: (400 - 12) / 4 = 97,
    // starting at 6, 103, 200 and 297.
    const Row rows[] = {
        { "close",           [&] { return p.closeButton().getBounds(); },   { 149, 7, 20, 20 }, { 373, 7, 20, 20 } },
        { "gear",            [&] { return p.gearButton().getBounds(); },    { 128, 8, 18, 18 }, { 352, 8, 18, 18 } },
        { "dots",            [&] { return p.statusDots().getBounds(); },    { 105, 10, 20, 14 }, { 329, 10, 20, 14 } },
        { "channel area",    [&] { return p.channelArea(); },               { 8, 4, 94, 26 },   {} },
        { "status band",     [&] { return p.settingsStatusArea(); },        {},                 { 0, 35, 400, 22 } },
        { "tab bar",         [&] { return p.tabBarArea(); },                {},                 { 0, 57, 400, 32 } },
        { "tab 0",           [&] { return p.tabButtons()[0]->getBounds(); },{},                 { 6, 57, 97, 32 } },
        { "tab 1",           [&] { return p.tabButtons()[1]->getBounds(); },{},                 { 103, 57, 97, 32 } },
        { "tab 2",           [&] { return p.tabButtons()[2]->getBounds(); },{},                 { 200, 57, 97, 32 } },
        { "tab 3",           [&] { return p.tabButtons()[3]->getBounds(); },{},                 { 297, 57, 97, 32 } },
        { "viewport",        [&] { return p.settingsViewport().getBounds(); },{},               { 1, 89, 398, 521 } },
        { "knob",            [&] { return p.gainSlider().getBounds(); },    { 9, 42, 73, 73 },  {} },
        { "readout",         [&] { return p.gainLabel().getBounds(); },     { 90, 64, 77, 24 }, {} },
        { "PHASE",           [&] { return p.phaseButton().getBounds(); },   { 9, 121, 76, 28 }, {} },
        { "48V",             [&] { return p.phantomButton().getBounds(); }, { 91, 121, 76, 28 },{} },
    };

    for (const auto& r : rows)
    {
        // For the two page areas the empty rectangle is itself the expectation: they must be
        // cleared in the compact face. For a widget with an empty entry the bounds are left
        // unchecked, since a hidden widget may keep old ones.
        if (! r.compact.isEmpty() || std::string (r.name) == "status band" || std::string (r.name) == "tab bar")
        {
            EXPECT_EQ (r.bounds(), r.compact) << r.name << " compact";
        }
    }

    setFace (p, true, 400, 620);
    EXPECT_EQ (p.titleLabel().getBounds(), Rect (10, 0, 316, 34));
    for (const auto& r : rows)
    {
        // The channel area is the mirror case: it has to be empty while the page is open, so its
        // empty entry is compared too.
        if (! r.settings.isEmpty() || std::string (r.name) == "channel area")
        {
            EXPECT_EQ (r.bounds(), r.settings) << r.name << " with the page";
        }
    }

    // And back: the strip is where it was.
    setFace (p, false, 176, 156);
    // Going back catches bounds that are set only on the way into the page. The page's two areas
    // have empty entries and are skipped here, hence the separate checks after the loop.
    for (const auto& r : rows)
    {
        if (! r.compact.isEmpty())
        {
            EXPECT_EQ (r.bounds(), r.compact) << r.name << " compact again";
        }
    }
    EXPECT_TRUE (p.settingsStatusArea().isEmpty());
    EXPECT_TRUE (p.tabBarArea().isEmpty());
}

TEST_F (WindowLayoutTests, RealWindowContentInBothFaces)
{
    auto& window = h.createWindow();
    auto p = h.probe();
    // The content sits at an offset inside its window, so only its size is compared; the rows
    // below are in the content's own coordinates.
    ASSERT_EQ (p.c.getBounds().withZeroOrigin(), Rect (0, 0, 176, 156));
    EXPECT_EQ (p.channelArea(), Rect (8, 4, 94, 26));
    EXPECT_EQ (p.gainSlider().getBounds(), Rect (9, 42, 73, 73));
    EXPECT_EQ (p.phantomButton().getBounds(), Rect (91, 121, 76, 28));

    // The gear through the X server: the window grows and the content is laid out for its size.
    h.click (p.gearButton());
    // Click and resize travel through the X server and arrive later, so the test waits for both
    // the open flag and the new width. Either one alone could be seen halfway through the change.
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176; }));
    // The wait ends as soon as the width exceeds 176. Pumping a little longer lets remaining size
    // events arrive before exact numbers are read.
    h.pump (100);
    // The size is read from the component, not assumed, and the expected bounds are worked out
    // from it. With W = 400 the close button would be at 373 and the last tab at 6 + 3 * 97 = 297.
    const int W = p.c.getWidth(), H = p.c.getHeight();
    EXPECT_EQ (W, window.getWidth() - 8);
    EXPECT_EQ (p.closeButton().getBounds(), Rect (W - 27, 7, 20, 20));
    EXPECT_EQ (p.titleLabel().getBounds(), Rect (10, 0, W - 84, 34));
    EXPECT_EQ (p.tabButtons()[3]->getBounds(), Rect (6 + 3 * ((W - 12) / 4), 57, (W - 12) / 4, 32));
    EXPECT_EQ (p.settingsViewport().getBounds(), Rect (1, 89, W - 2, H - 99));
    EXPECT_TRUE (p.channelArea().isEmpty());
    EXPECT_FALSE (p.gainSlider().isVisible());

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return ! p.settingsOpen() && p.c.getWidth() == 176; }));
    h.pump (100);
    EXPECT_EQ (p.c.getHeight(), 156);
    EXPECT_EQ (p.channelArea(), Rect (8, 4, 94, 26));
    EXPECT_EQ (p.gainLabel().getBounds(), Rect (90, 64, 77, 24));
    EXPECT_TRUE (p.gainSlider().isVisible());
}

//==============================================================================
TEST_F (WindowLayoutTests, CardsAndTitlesOfEveryTab)
{
    // The titles below are the English ones, so the language is set before the component is built.
    h.setLanguage ("en");
    auto& xair = h.addConsole (2, ConsoleEmulator::Family::xair, "XR18");
    auto p = component();
    p.connectConsole2 (xair.address());
    // The model arrives over the network and is part of a card title, "Preamps of the XR18", so
    // the layout cannot be checked before it is known. console() counts from zero: 1 is the second
    // console.
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (1).isXAir && p.console (1).model == "XR18"; }));
    setFace (p, true, 400, 620);

    struct Card { Rect r; const char* title; };
    struct Case { int tab; bool second; int routingConsole; std::vector<Card> cards; int pageHeight; };
    // Cards are 12 px apart and the page ends 12 px below the last: 440 + 82 + 12 = 534. The
    // second console's extra rows add 108, giving 642. Where the cards need less, as 250 + 184 +
    // 12 = 446 on tab 1, the page takes the viewport's 521 instead.
    const Case cases[] = {
        { 0, false, 0, { { { 12, 12, 368, 190 }, "Console" }, { { 12, 214, 368, 82 }, "Second console" },
                         { { 12, 308, 368, 120 }, "Window" }, { { 12, 440, 368, 82 }, "Help" } }, 534 },
        { 0, true, 0,  { { { 12, 12, 368, 190 }, "Console" }, { { 12, 214, 368, 190 }, "Second console" },
                         { { 12, 416, 368, 120 }, "Window" }, { { 12, 548, 368, 82 }, "Help" } }, 642 },
        { 1, false, 0, { { { 12, 12, 368, 226 }, "Custom names" }, { { 12, 250, 368, 184 }, "Name presets" } }, 521 },
        { 2, false, 0, { { { 12, 12, 368, 324 }, "Preamp routing" },
                         { { 12, 348, 368, 1072 }, "Preamp per channel (User Out)" } }, 1432 },
        { 2, true, 0,  { { { 12, 12, 368, 362 }, "Preamp routing" },
                         { { 12, 386, 368, 1072 }, "Preamp per channel (User Out)" } }, 1470 },
        { 2, true, 1,  { { { 12, 12, 368, 16 * 26 + 94 + 52 }, "Preamps of the XR18" } }, 16 * 26 + 94 + 52 + 24 },
        { 3, false, 0, { { { 12, 12, 368, 238 }, "LV1 follow" } }, 521 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("tab " + juce::String (c.tab) + (c.second ? ", second console" : "") + ", routing console " + juce::String (c.routingConsole));
        // These write straight into the component's state, which lays nothing out by itself.
        // showTab() must come afterwards, as it places the cards for the values set here.
        p.useSecondConsole() = c.second;
        p.routingConsole() = c.routingConsole;
        p.showTab (c.tab);

        const auto& content = p.settingsContent();
        // An assertion that ends the test, because the loop below indexes both lists by the
        // expected count.
        ASSERT_EQ (content.cards.size(), (int) c.cards.size());
        ASSERT_EQ (content.titles.size(), (int) c.cards.size());
        for (size_t i = 0; i < c.cards.size(); ++i)
        {
            EXPECT_EQ (content.cards[(int) i], c.cards[i].r) << i;
            EXPECT_EQ (content.titles[(int) i], c.cards[i].title) << i;
        }
        // 392 is the viewport's 398 less the 6 px scroll bar; the cards leave 12 px at each side
        // of it, hence their 368.
        EXPECT_EQ (content.getBounds(), Rect (0, 0, 392, c.pageHeight));
    }

    // Widgets inside their cards: the first rows of the Console card, the last User Out row,
    // an X Air row.
    p.useSecondConsole() = false;
    p.routingConsole() = 0;
    p.showTab (0);
    // Content keeps 14 px from the card's sides, so rows run from 26 to 366. This label starts 16
    // px further in, at 42, which leaves room for the coloured dot painted on its left.
    EXPECT_EQ (p.consoleStatusLabel().getBounds(), Rect (42, 50, 324, 24));
    // Combo, gap and button fill the row: 236 + 8 + 96 = 340. The Help buttons halve it: (340 - 8)
    // / 2 = 166, with the second at 26 + 166 + 8 = 200.
    EXPECT_EQ (p.consoleCombo().getBounds(), Rect (26, 82, 236, 30));
    EXPECT_EQ (p.searchButton().getBounds(), Rect (270, 82, 96, 30));
    EXPECT_EQ (p.autoConnectSwitch().getBounds(), Rect (26, 158, 340, 30));
    EXPECT_EQ (p.manualButton().getBounds(), Rect (26, 478, 166, 30));
    EXPECT_EQ (p.supportButton().getBounds(), Rect (200, 478, 166, 30));

    p.showTab (2);
    ASSERT_EQ (p.userOutCombos().size(), 32);
    // The last of the 32 rows ends at 1376 + 26 = 1402, still inside its card, whose bottom is 348
    // + 1072 = 1420.
    EXPECT_EQ (p.userOutLabels()[31]->getBounds(), Rect (26, 1376, 34, 26));
    EXPECT_EQ (p.userOutCombos()[31]->getBounds(), Rect (68, 1376, 298, 26));
    EXPECT_EQ (p.blockLabels()[3]->getBounds(), Rect (26, 220, 108, 30));

    p.useSecondConsole() = true;
    p.routingConsole() = 1;
    p.showTab (2);
    ASSERT_EQ (p.xAirChannelLabels().size(), 16);
    // The three columns join without gaps: 26 + 34 = 60, 60 + 176 = 236, 236 + 130 = 366. Row i
    // starts at 144 + 26 * i, so the sixteenth is at 534.
    EXPECT_EQ (p.xAirChannelLabels()[0]->getBounds(), Rect (26, 144, 34, 26));
    EXPECT_EQ (p.xAirInputLabels()[0]->getBounds(), Rect (60, 144, 176, 26));
    EXPECT_EQ (p.xAirPhantomLabels()[15]->getBounds(), Rect (236, 144 + 15 * 26, 130, 26));
}

TEST_F (WindowLayoutTests, NarrowViewportStillLaysThePageOut220Wide)
{
    auto p = component();
    setFace (p, true, 200, 620);   // viewport 198 wide, less its 6 px scroll bar
    p.showTab (1);
    // Only 192 px are left for the page, below its minimum of 220. The cards then take 220 - 24 =
    // 196 and their rows 196 - 28 = 168.
    EXPECT_EQ (p.settingsContent().getWidth(), 220);
    EXPECT_EQ (p.settingsContent().cards[0], Rect (12, 12, 196, 226));
    EXPECT_EQ (p.nameChannelCombo().getBounds(), Rect (26, 92, 168, 30));

    // And never shorter than the viewport, however short the tab.
    setFace (p, true, 400, 900);
    p.showTab (3);
    EXPECT_EQ (p.settingsContent().getHeight(), p.settingsViewport().getHeight());
    // The viewport is 900 - 99 = 801 high, while the tab's single card needs only 12 + 238 + 12 =
    // 262.
    EXPECT_EQ (p.settingsContent().getHeight(), 801);
}

TEST_F (WindowLayoutTests, LayoutReachedFromInsideItselfDoesNothing)
{
    auto p = component();
    setFace (p, true, 400, 620);

    // While the first card's label is placed, ask for the layout again: the inner call must
    // leave the half-built card list alone.
    struct Reentry : juce::ComponentListener
    {
        // JUCE calls component listeners synchronously from setBounds, so this code runs in the
        // middle of layoutSettings(). The card count is taken around the inner call to show
        // whether that call touched the list.
        MainComponentProbe& probe;
        std::vector<int> cardsBefore, cardsAfter;
        explicit Reentry (MainComponentProbe& pr) : probe (pr) {}
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            cardsBefore.push_back (probe.settingsContent().cards.size());
            probe.layoutSettings();
            cardsAfter.push_back (probe.settingsContent().cards.size());
        }
    } reentry (p);

    p.showTab (0);
    // A listener hears of bounds only when they change. Emptying them first guarantees that the
    // next layout moves the label, and doing so before the listener is added keeps this change out
    // of the count.
    p.consoleStatusLabel().setBounds ({});
    p.consoleStatusLabel().addComponentListener (&reentry);
    p.layoutSettings();
    // Removed before the next layouts: the listener is a local object, and a later move of the
    // label would add entries to its lists.
    p.consoleStatusLabel().removeComponentListener (&reentry);

    // One entry means the label was placed once and the inner call did not place it again, which
    // would have called the listener a second time.
    ASSERT_EQ (reentry.cardsBefore.size(), 1u);
    // The label belongs to the first card, so one card is in the list at that moment. An inner
    // layout that really ran would have left four.
    EXPECT_EQ (reentry.cardsBefore[0], 1);
    EXPECT_EQ (reentry.cardsAfter[0], 1);
    EXPECT_EQ (p.settingsContent().cards.size(), 4);

    // Sizing the page from inside: the page's own resized comes back into the layout.
    p.settingsContent().setSize (100, 100);
    // The size asked for does not last: the layout that follows from it puts the page back to 398
    // - 6 = 392 wide, with a single set of cards.
    EXPECT_EQ (p.settingsContent().getWidth(), 392);
    EXPECT_EQ (p.settingsContent().cards.size(), 4);
}

//==============================================================================
TEST_F (WindowLayoutTests, VisibilityFollowsThePageTheTabAndTheSettings)
{
    auto p = component();

    // Which state shows a group: -1 the compact face, -2 the page whatever the tab, else the tab.
    enum Needs { always, second, xAir, notXAir };
    // A group is a set of widgets that must appear and vanish together; the loop below works out
    // one expectation per group and state.
    struct Group { const char* name; int tab; Needs needs; std::vector<juce::Component*> widgets; };

    // Generic because the arrays hold different widget types; the result has plain Component
    // pointers that own nothing. They are collected once, so the widgets have to stay the same
    // objects through all states.
    auto all = [] (auto& array) { std::vector<juce::Component*> v; for (auto* w : array) v.push_back (w); return v; };
    auto join = [] (std::vector<juce::Component*> a, const std::vector<juce::Component*>& b) { a.insert (a.end(), b.begin(), b.end()); return a; };

    // The order matters: the two size checks below address "X32 rows" and "X Air rows" by index 6
    // and 7, so a group inserted before them shifts those numbers.
    const Group groups[] = {
        { "strip", -1, always, { &p.gainSlider(), &p.gainLabel(), &p.phaseButton(), &p.phantomButton() } },
        { "page", -2, always, join ({ &p.settingsViewport(), &p.titleLabel() }, all (p.tabButtons())) },
        { "console", 0, always, { &p.consoleStatusLabel(), &p.consoleCombo(), &p.searchButton(), &p.ipEditor(), &p.connectButton(),
                                  &p.autoConnectSwitch(), &p.alwaysOnTopSwitch(), &p.languageLabel(), &p.languageCombo(),
                                  &p.secondConsoleSwitch(), &p.manualButton(), &p.supportButton() } },
        { "console 2", 0, second, { &p.console2StatusLabel(), &p.console2Combo(), &p.ip2Editor(), &p.connect2Button() } },
        { "channels", 1, always, { &p.customNamesNote(), &p.nameChannelCombo(), &p.nameEditor(), &p.saveNameButton(),
                                   &p.useLv1NameButton(), &p.clearNamesButton(), &p.namesStatusLabel(), &p.presetNameEditor(),
                                   &p.savePresetButton(), &p.presetCombo(), &p.loadPresetButton(), &p.deletePresetButton(),
                                   &p.presetsStatusLabel() } },
        { "routing console", 2, second, { &p.routingConsoleCombo() } },
        { "X32 rows", 2, notXAir, join (join (join (join ({ &p.routingNote(), &p.routingStatusLabel(), &p.userOutNote() },
                                      all (p.blockLabels())), all (p.blockCombos())), all (p.userOutLabels())), all (p.userOutCombos())) },
        { "X Air rows", 2, xAir, join (join (join ({ &p.xAirNote() }, all (p.xAirChannelLabels())), all (p.xAirInputLabels())),
                                       all (p.xAirPhantomLabels())) },
        { "LV1", 3, always, { &p.lv1Note(), &p.lv1FollowSwitch(), &p.lv1StatusLabel(), &p.lv1SessionLabel(),
                              &p.diagnosticsButton(), &p.saveCaptureButton() } },
    };
    // An empty array would make its visibility checks pass without testing anything, so the number
    // of rows is pinned first: 75 X32 widgets and 49 for X Air.
    ASSERT_EQ (groups[6].widgets.size(), 3u + 4 + 4 + 32 + 32);
    ASSERT_EQ (groups[7].widgets.size(), 1u + 16 * 3);

    // All 2 * 4 * 2 * 2 = 32 states are visited on one component, so each also checks that nothing
    // stays visible from the state before it.
    for (bool open : { false, true })
        for (int tab = 0; tab < 4; ++tab)
            for (bool secondOn : { false, true })
                for (bool isXAir : { false, true })
                {
                    // The flags are written directly and take effect through the calls that
                    // follow. showTab() comes last, so the visibility read below belongs to the
                    // full combination.
                    p.useSecondConsole() = secondOn;
                    p.console (0).isXAir = isXAir;
                    p.c.setSettingsOpen (open);
                    p.showTab (tab);

                    for (const auto& g : groups)
                    {
                        const bool met = g.needs == always || (g.needs == second && secondOn)
                                      || (g.needs == xAir && isXAir) || (g.needs == notXAir && ! isXAir);
                        // With the page open on tab 2, second console off and an X Air, only the X
                        // Air rows of that tab are expected: the console choice needs the second
                        // console and the X32 rows need the other family.
                        const bool expected = g.tab == -1 ? ! open : g.tab == -2 ? open : (open && tab == g.tab && met);
                        // isVisible() is the widget's own flag and ignores its parents. A widget
                        // that is merely out of sight because the viewport is hidden would fail
                        // here; each one must be hidden itself.
                        for (auto* w : g.widgets)
                            EXPECT_EQ (w->isVisible(), expected)
                                << g.name << " " << w->getName() << (open ? " open" : " closed") << ", tab " << tab
                                << (secondOn ? ", second console" : "") << (isXAir ? ", X Air" : "");
                    }
                    EXPECT_EQ (p.gearButton().getToggleState(), open);
                    // The tab buttons keep marking the current tab even while the page is closed,
                    // so this is checked for both faces.
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ (p.tabButtons()[i]->getToggleState(), i == tab);
                }
}

TEST_F (WindowLayoutTests, ShowTabAndTheDotsReturnToTheTopOfThePage)
{
    auto p = component();
    setFace (p, true, 400, 620);
    p.showTab (2);
    // Tab 2 is 1432 px high in a viewport of 521, so it can scroll as far as 911 and 600 is a
    // position it can really hold. The assertion makes sure the later return to 0 is a real move.
    p.settingsViewport().setViewPosition (0, 600);
    ASSERT_EQ (p.settingsViewport().getViewPositionY(), 600);

    // Showing the tab that is already current must scroll to the top as well, so showTab() may not
    // skip its work for an unchanged tab.
    p.showTab (2);
    EXPECT_EQ (p.settingsViewport().getViewPositionY(), 0);

    p.settingsViewport().setViewPosition (0, 600);
    p.c.setSettingsOpen (false);
    // Starts from the closed face, on tab 2 and scrolled down: one click on the dots must open the
    // page, switch to the console tab and go to the top.
    p.statusDotsClicked();
    EXPECT_TRUE (p.settingsOpen());
    EXPECT_EQ (p.currentTab(), 0);
    EXPECT_EQ (p.settingsViewport().getViewPositionY(), 0);

    // The gear keeps the last tab.
    p.showTab (3);
    // The page is open at this point, so the first click closes it and the second opens it again.
    p.gearButtonClicked();
    p.gearButtonClicked();
    EXPECT_EQ (p.currentTab(), 3);
}

//==============================================================================
TEST_F (WindowLayoutTests, PreampLineAndChannelNameTexts)
{
    struct Case { int headamp; const char* text; };
    // Headamps run through three banks, 0-31 as L, 32-79 as A and 80-127 as B, each numbered from
    // 1: 79 - 32 + 1 = 48. The cases are the two ends of each bank, and -1 stands for no preamp.
    const Case cases[] = {
        { 0, "Preamp L 1" }, { 31, "Preamp L 32" }, { 32, "Preamp A 1" }, { 79, "Preamp A 48" },
        { 80, "Preamp B 1" }, { 127, "Preamp B 48" }, { -1, "Sin preamp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponentProbe::preampText (c.headamp), c.text) << c.headamp;
    h.setLanguage ("en");
    EXPECT_EQ (MainComponentProbe::preampText (-1), "No preamp");

    auto p = component();
    struct Line { bool second; int channel; const char* preamp; const char* name; };
    // With two consoles the channels run on: 40 is channel 40 - 32 = 8 of console 2, while its
    // name keeps the running number. The prefix takes the place of the word "Preamp", and the last
    // row checks that it goes away again.
    const Line lines[] = {
        { false, 8, "Preamp L 8", "Channel 8" },
        { true, 8, "C1 \xc2\xb7 L 8", "Channel 8" },
        { true, 40, "C2 \xc2\xb7 L 8", "Channel 40" },
        { false, 7, "Preamp L 7", "Channel 7" },
    };
    for (const auto& l : lines)
    {
        p.useSecondConsole() = l.second;
        p.selectChannel (l.channel);
        EXPECT_EQ (p.preampLineText(), juce::String::fromUTF8 (l.preamp)) << l.channel;
        EXPECT_EQ (p.channelNameText(), l.name) << l.channel;
    }

    // Console 2's own mapping for channel 40: its block 1-8 from AES50-B 1-8 gives headamp 87.
    p.useSecondConsole() = true;
    p.selectChannel (40);
    // An OSC message: the 24 characters of the address plus 4 zero bytes, the type tag ",i" padded
    // to 4, and a big-endian integer 10, together 36 bytes. The length is passed because the text
    // holds zero bytes. The source block starts at headamp 80, so the eighth channel gets 87.
    p.console (1).handlePacket ("/config/routing/CARD/1-8\0\0\0\0,i\0\0\0\0\0\x0a", 36, 10023);
    EXPECT_EQ (p.preampLineText(), juce::String::fromUTF8 ("C2 \xc2\xb7 B 8"));

    // The names are added from the weakest source to the strongest: LV1's name replaces the
    // default "Channel 40", and a custom name then wins over LV1's.
    p.lv1Names()[40] = "Vox";
    EXPECT_EQ (p.channelNameText(), "Vox");
    p.customNames()[40] = "Lead";
    EXPECT_EQ (p.channelNameText(), "Lead");
}

// The compact face's preamp line with the second console on: after the console's prefix the
// bank and number of the widest preamp, and no preamp at all, are drawn whole in the name area,
// in both languages; without the second console the line is what it was.
TEST_F (WindowLayoutTests, PreampLineFitsTheNameAreaWithTheSecondConsole)
{
    for (const auto* language : { "es", "en" })
    {
        SCOPED_TRACE (language);
        // Set before component(), so that the component is built in the language under test.
        h.setLanguage (language);
        auto p = component();
        const bool english = juce::String (language) == "en";

        // Console 2's block 25-32 from AES50-B 41-48: its channel 32 is headamp 127, B 48.
        p.console (1).setCardRouting (3, 15);
        // Console 1's block 25-32 from User Out 1-8, none of them set: channel 32 has no preamp.
        p.console (0).setCardRouting (3, 26);

        const auto noPreamp = juce::String (english ? "No preamp" : "Sin preamp");
        struct Case { bool second; int channel; juce::String prefix, preamp; };
        const Case cases[] = {
            { true, 64, juce::String::fromUTF8 ("C2 \xc2\xb7 "), "B 48" },
            { true, 63, juce::String::fromUTF8 ("C2 \xc2\xb7 "), "B 47" },
            { true, 32, juce::String::fromUTF8 ("C1 \xc2\xb7 "), noPreamp },
            { false, 32, {}, noPreamp },
        };
        for (const auto& c : cases)
        {
            p.useSecondConsole() = c.second;
            p.selectChannel (c.channel);
            const auto text = p.preampLineText();
            SCOPED_TRACE (text);
            // Makes sure the line is the intended long one before its fit is judged. An empty
            // prefix matches any text, which suits the row without the second console.
            ASSERT_TRUE (text.startsWith (c.prefix) && text.endsWith (c.preamp));

            // The name area right of the badge, its lower part: (48, 19, 54, 11) in the compact face.
            const auto ca = p.channelArea();
            // Only glyphs with their baseline in this lower part are read, so the channel name
            // drawn above stays out of the comparison.
            const Rect lower (ca.getX() + 40, ca.getY() + ca.getHeight() / 2 + 2, ca.getWidth() - 40,
                              ca.getHeight() - (ca.getHeight() / 2 + 2));
            const auto line = readLine (glyphsDrawnIn (p.c, lower), text);
            // Squeezing is allowed, as the glyphs stay the same; an ellipsis or a missing letter
            // is not.
            EXPECT_TRUE (line.whole) << "drawn: " << line.spelt;
            EXPECT_GE (line.left, (float) lower.getX());
            // Half a pixel of tolerance, since glyph positions and widths are fractions while the
            // area has whole pixels.
            EXPECT_LE (line.right, (float) lower.getRight() + 0.5f);
        }

        // Console 2 off: channel 32 without a prefix, and console 1's usual "Preamp L 5".
        p.useSecondConsole() = false;
        p.selectChannel (5);
        EXPECT_EQ (p.preampLineText(), "Preamp L 5");
        // The next turn builds another component in the other language, so this one and its card
        // routing must be gone first.
        h.destroy();
    }
}

TEST_F (WindowLayoutTests, ChannelNameIsDimWithoutAName)
{
    auto p = component();
    p.selectChannel (7);

    // The brightest pixel of the name line: near the dim colour without a name, near the text
    // colour with one.
    auto brightest = [&]
    {
        // A new snapshot on each call, so the helper reports the component's present state and not
        // the one in which it was defined.
        const auto image = h.snapshot();
        // Rows 4 to 18, right of the badge: the name line only, ending where the preamp line's
        // area begins at 19.
        const auto area = Rect (48, 4, 54, 15);
        float best = 0;
        juce::Colour colour;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > best)
                {
                    // Letters are antialiased, so most of their pixels are a mix with the dark
                    // background. The brightest one comes closest to the real text colour.
                    best = image.getPixelAt (x, y).getBrightness();
                    colour = image.getPixelAt (x, y);
                }
        return colour;
    };

    EXPECT_EQ (p.channelNameText(), "Canal 7");
    // An upper and a lower bound belong together: the upper one rules out the normal text colour,
    // the lower one an empty area, which would pass the first check alone.
    EXPECT_LE (brightest().getBrightness(), Palette::dim.getBrightness() + 0.02f);
    EXPECT_GT (brightest().getBrightness(), Palette::dim.getBrightness() - 0.15f) << "no name drawn";

    p.customNames()[7] = "Snare";
    p.c.repaint();
    EXPECT_GT (brightest().getBrightness(), Palette::text.getBrightness() - 0.1f);
}

//==============================================================================
TEST_F (WindowLayoutTests, BadgeOutlineIsGreenOnlyWhileItShowsLv1sChannel)
{
    auto p = component();
    struct Case { bool visible; int lv1Channel; int shown; bool green; };
    // Green needs LV1 visible and its channel equal to the one shown; each of the other rows
    // breaks one of these conditions. The last has 0 as LV1's channel, which matches no shown
    // channel.
    const Case cases[] = {
        { true, 5, 5, true }, { false, 5, 5, false }, { true, 6, 5, false }, { true, 0, 5, false },
    };
    for (const auto& c : cases)
    {
        // Watcher and LV1 channel are set before the channel is selected, so the snapshot shows
        // the three values together.
        p.lv1Watcher().lv1Visible = c.visible;
        p.lv1SelectedChannel() = c.lv1Channel;
        p.selectChannel (c.shown);
        const auto image = h.snapshot();
        // The badge is (8, 5, 32, 24): its top edge and its left edge, off the corners.
        for (auto at : { juce::Point<int> (24, 5), juce::Point<int> (8, 17), juce::Point<int> (39, 17) })
            EXPECT_TRUE (sameColour (image.getPixelAt (at.x, at.y), c.green ? Palette::green : Palette::accent))
                << at.toString() << " visible " << c.visible << " lv1 " << c.lv1Channel;
        // Inside the outline the fill stays the same in all four cases; only the outline carries
        // the state.
        EXPECT_TRUE (sameColour (image.getPixelAt (11, 8), Palette::accentDark));
    }

    // Selecting another channel (as the wheel or the menu does) turns it blue.
    p.lv1Watcher().lv1Visible = true;
    p.lv1SelectedChannel() = 5;
    p.selectChannel (5);
    p.selectChannel (6);
    EXPECT_TRUE (sameColour (h.snapshot().getPixelAt (24, 5), Palette::accent));
    p.lv1Watcher().lv1Visible = false;
}

TEST_F (WindowLayoutTests, DividerAndBorderOfEachFace)
{
    auto p = component();
    auto image = h.snapshot();
    // The divider is translucent: alpha 0x8c is 140 of 255, about 55 percent. The expected pixel
    // is therefore the accent colour blended over the background, not the accent itself.
    const auto compactDivider = Palette::background.overlaidWith (Palette::accent.withAlpha ((juce::uint8) 0x8c));
    EXPECT_TRUE (sameColour (image.getPixelAt (88, 34), compactDivider));
    EXPECT_TRUE (sameColour (image.getPixelAt (4, 34), compactDivider));
    // The rows directly above and below are plain background, which proves the line to be one
    // pixel high.
    EXPECT_TRUE (sameColour (image.getPixelAt (88, 33), Palette::background));
    EXPECT_TRUE (sameColour (image.getPixelAt (88, 35), Palette::background));
    // A 2 px border in the accent colour, its corners rounded off (transparent).
    for (auto at : { juce::Point<int> (88, 0), juce::Point<int> (88, 1), juce::Point<int> (0, 78), juce::Point<int> (175, 78),
                     juce::Point<int> (174, 78), juce::Point<int> (88, 155) })
        EXPECT_TRUE (sameColour (image.getPixelAt (at.x, at.y), Palette::accent)) << at.toString();
    EXPECT_TRUE (sameColour (image.getPixelAt (88, 2), Palette::background));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // "GAIN" and "dB" sit above and below the readout; nothing else is drawn between knob and readout.
    EXPECT_TRUE (sameColour (image.getPixelAt (86, 100), Palette::background));

    setFace (p, true, 400, 620);
    image = h.snapshot();
    EXPECT_TRUE (sameColour (image.getPixelAt (200, 34), Palette::outline));
    // The viewport begins at y = 89, so this line is the last row above it. It is probed near both
    // ends because it has to span the full width.
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 88), Palette::outline)) << "the line under the tab bar";
    EXPECT_TRUE (sameColour (image.getPixelAt (397, 88), Palette::outline));
    EXPECT_TRUE (sameColour (image.getPixelAt (2, 87), Palette::background));
    // With the page open the border is one pixel wide and in another colour, so row 1 is already
    // background where the compact face still has its border.
    for (auto at : { juce::Point<int> (200, 0), juce::Point<int> (0, 300), juce::Point<int> (399, 300), juce::Point<int> (200, 619) })
        EXPECT_TRUE (sameColour (image.getPixelAt (at.x, at.y), Palette::raised)) << at.toString();
    EXPECT_TRUE (sameColour (image.getPixelAt (200, 1), Palette::background));
}

TEST_F (WindowLayoutTests, StatusDotsAndStatusLinesForEachState)
{
    auto p = component();
    setFace (p, true, 400, 620);
    p.showTab (0);

    // dot is the colour the single console dot must show. With the second console off, console 2's
    // colour is ignored; with it on, the less favourable one shows: amber beside green, red beside
    // amber, off beside red.
    struct Case { juce::Colour one, two; bool second; juce::Colour dot; };
    const Case cases[] = {
        { Palette::green, Palette::amber, false, Palette::green },
        { Palette::green, Palette::amber, true, Palette::amber },
        { Palette::green, Palette::green, true, Palette::green },
        { Palette::red, Palette::amber, true, Palette::red },
        { Palette::off, Palette::red, true, Palette::off },
        { Palette::amber, Palette::off, false, Palette::amber },
    };
    for (const auto& c : cases)
    {
        p.consoleStatusColour() = c.one;
        p.console2StatusColour() = c.two;
        p.consoleStatus() = "one";
        p.console2Status() = "two";
        p.useSecondConsole() = c.second;
        // The values above are written directly, so nothing has reacted to them yet. The dots take
        // their colours here, then the second console's widgets are shown or hidden, and the
        // layout moves the cards to match.
        p.updateStatusDots();
        p.updatePageVisibility();
        p.layoutSettings();
        EXPECT_EQ (p.statusDots().consoleColour, c.dot);

        const auto image = h.snapshot();
        // The dots component is at (329, 10), and its console dot is centred at (5, 7) within it;
        // the LV1 dot further down uses (14, 7).
        EXPECT_TRUE (sameColour (image.getPixelAt (329 + 5, 10 + 7), c.dot)) << "the console dot";
        // The status band starts at y = 35 and is 22 high, so its middle is 35 + 11 = 46.
        EXPECT_TRUE (sameColour (image.getPixelAt (15, 46), c.one)) << "the console line's dot";

        // The page's dots left of the two status lines.
        const auto page = p.settingsContent().createComponentSnapshot (p.settingsContent().getLocalBounds());
        const auto l1 = p.consoleStatusLabel().getBounds();
        EXPECT_TRUE (sameColour (page.getPixelAt (l1.getX() - 9, l1.getCentreY()), c.one));
        if (c.second)
        {
            const auto l2 = p.console2StatusLabel().getBounds();
            EXPECT_TRUE (sameColour (page.getPixelAt (l2.getX() - 9, l2.getY() + l2.getHeight() / 2), c.two));
        }
        // The tip names console 2 only while it is in use, and its LV1 line is there even when
        // following is off. The texts are Spanish, as no language is set in this test.
        EXPECT_EQ (p.statusDots().getTooltip(),
                   juce::String::fromUTF8 (c.second ? "Consola: one\nConsola 2: two\nLV1: Seguimiento de LV1 apagado"
                                                    : "Consola: one\nLV1: Seguimiento de LV1 apagado"));
    }

    // LV1: off while the watcher does not run; amber while it runs without LV1; green with it.
    const auto lv1Dot = juce::Point<int> (329 + 14, 10 + 7);
    // The LV1 half begins 3/5 into the 376 px between the margins: 225 after rounding down. The 3
    // more reach into the dot, just as x = 15 does for the console's dot at 12.
    const auto lv1LineDot = juce::Point<int> (12 + 225 + 3, 46);
    EXPECT_EQ (p.statusDots().lv1Colour, Palette::off);
    EXPECT_TRUE (sameColour (h.snapshot().getPixelAt (lv1Dot.x, lv1Dot.y), Palette::off));

    p.setLv1Follow (true);
    // The watcher reports its state some time after it is switched on, so the colour is waited
    // for. Amber has to be seen before the LV1 window exists, or that state would be missed.
    ASSERT_TRUE (h.waitUntil ([&] { return p.statusDots().lv1Colour == Palette::amber; }, 8000)) << p.lv1Status();
    auto image = h.snapshot();
    EXPECT_TRUE (sameColour (image.getPixelAt (lv1Dot.x, lv1Dot.y), Palette::amber));
    EXPECT_TRUE (sameColour (image.getPixelAt (lv1LineDot.x, lv1LineDot.y), Palette::amber));

    // A local window that plays LV1 until the end of the test. Following is switched off below
    // while it is still there, so the last colour comes from the switch and not from a vanished
    // window.
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 Mixer", testsupport::renderLv1Selecting (3, "Kick"), 0, 0);
    ASSERT_TRUE (h.waitUntil ([&] { return p.statusDots().lv1Colour == Palette::green; }, 8000)) << p.lv1Status();
    image = h.snapshot();
    EXPECT_TRUE (sameColour (image.getPixelAt (lv1Dot.x, lv1Dot.y), Palette::green));
    EXPECT_TRUE (sameColour (image.getPixelAt (lv1LineDot.x, lv1LineDot.y), Palette::green));
    EXPECT_TRUE (p.statusDots().getTooltip().contains ("\nLV1: ")) << p.statusDots().getTooltip();

    p.setLv1Follow (false);
    // Read without waiting: switching off has to update the dots within the call itself.
    EXPECT_EQ (p.statusDots().lv1Colour, Palette::off);
}

// In the compact face the dots' tip is the one place where the consoles' states can be read: it
// is a window of its own, above the main window and shown whole, however narrow the window is.
TEST_F (WindowLayoutTests, DotsTipHoldsEveryConsolesWholeAddress)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2, ConsoleEmulator::Family::xair, "XR18");
    // Written before the window is created, so that both consoles are connected from the stored
    // settings, without a click in the test.
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.createWindow();
    auto p = h.probe();
    // The addresses appear one by one as the consoles connect. The text must hold both before the
    // pointer moves, since its full width is what is measured later.
    ASSERT_TRUE (h.waitUntil ([&]
    {
        const auto tip = p.statusDots().getTooltip();
        return tip.contains (one.address()) && tip.contains (two.address());
    }, 8000)) << p.statusDots().getTooltip();
    const auto text = p.statusDots().getTooltip();

    h.moveTo (p.statusDots());
    auto& tip = p.tooltipWindow();
    // The peer is waited for as well, because its native handle is used right below.
    ASSERT_TRUE (h.waitUntil ([&] { return tip.isShowing() && tip.getPeer() != nullptr; }, 5000))
        << "no tip over the dots";

    // As wide as its whole text needs, which is wider than the window, and inside the display.
    const auto whole = p.lookAndFeel().getTooltipBounds (text, {}, { 0, 0, 4000, 4000 });
    // JUCE hands the X11 window out as a pointer. It goes through an integer of pointer size
    // first, so that the conversion to the window's number is well defined.
    const auto shownAt = h.screenBoundsOf ((unsigned long) (juce::pointer_sized_uint) tip.getPeer()->getNativeHandle());
    EXPECT_GT (whole.getWidth(), h.window()->getWidth());
    EXPECT_EQ (shownAt.getWidth(), whole.getWidth());
    EXPECT_EQ (shownAt.getHeight(), whole.getHeight());
    EXPECT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.contains (shownAt))
        << shownAt.toString();
    EXPECT_TRUE (h.isStackedAbove ((unsigned long) (juce::pointer_sized_uint) tip.getPeer()->getNativeHandle(),
                                   h.windowHandle()));

    // The screen shows all of it, as the tip paints itself.
    const auto painted = tip.createComponentSnapshot (tip.getLocalBounds());
    EXPECT_TRUE (h.waitUntil ([&] { return testsupport::closeImages (h.screenPixels (shownAt), painted); }, 3000))
        << "the screen does not show the whole tip";
}

// The settings face's status band: the console line ends a gap before the LV1 line's dot, drawn
// whole (squeezed if need be) or cut with an ellipsis, so that the two never read as one.
TEST_F (WindowLayoutTests, ConsoleStatusLineStopsShortOfTheLv1Dot)
{
    auto p = component();
    setFace (p, true, 400, 620);
    p.showTab (0);

    // The LV1 dot sits at 12 + 3/5 of 376; the console line's text starts at 24.
    const int lv1Dot = 12 + 225;
    const auto band = p.settingsStatusArea();
    // Covers x from 24 to 249, that is 12 px past the start of the LV1 dot. A console line running
    // too far is still caught, while text starting at 249 or later is not read as part of it.
    const Rect consoleText (24, band.getY(), lv1Dot + 12 - 24, band.getHeight());

    struct Case { const char* status; bool whole; };
    const Case cases[] = {
        { "Sin consola", true },
        { "X32 X32-00-00-65  \xc2\xb7  127.0.0.113", true },
        { "X32 Monitores del escenario  \xc2\xb7  192.168.100.113", true },                      // squeezed
        { "X32 Sala de conciertos del auditorio municipal  \xc2\xb7  192.168.100.113", false },  // too long even so
    };
    for (const auto& c : cases)
    {
        const auto status = juce::String::fromUTF8 (c.status);
        SCOPED_TRACE (status);
        // No repaint is needed after this direct write, because glyphsDrawnIn calls paint()
        // itself.
        p.consoleStatus() = status;
        const auto line = readLine (glyphsDrawnIn (p.c, consoleText), status);
        EXPECT_EQ (line.whole, c.whole) << "drawn: " << line.spelt;
        if (! c.whole)
        {
            // A cut must be visible as one: the line has to end in three dots, not stop in the
            // middle of a word.
            EXPECT_TRUE (line.spelt.endsWith ("...")) << "drawn: " << line.spelt;
        }
        // The text may reach x = 231 at most, 6 px before the dot at 237. The limit holds for
        // whole, squeezed and cut lines alike, since readLine measures in the font that was drawn.
        EXPECT_LE (line.right, (float) (lv1Dot - 6)) << "drawn: " << line.spelt;
    }
}
