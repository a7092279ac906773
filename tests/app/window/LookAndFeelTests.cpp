// The faces the window's fonts are drawn in, and the palette reaching what the window opens
// outside itself: combo box lists and other pop-up menus, tooltips and alert boxes.
#include "LookAndFeel.h"
#include "WidgetImages.h"

using widgetimages::near;
using widgetimages::closeModalWindows;
using widgetimages::modalWindow;
using widgetimages::over;
using widgetimages::paint;
using widgetimages::pixelIs;

namespace
{
    // Widths tell faces apart without comparing pixels of text.
    float widthOf (const juce::Font& font) { return font.getStringWidthFloat ("Tembra 48V Gain"); }

    // Builds the expected fonts with the typeface named outright, so they do not depend on the
    // look and feel under test.
    juce::Font face (const juce::String& name, float height, int style = juce::Font::plain)
    {
        return juce::Font (name, height, style);
    }
}

TEST (FontTests, SegoeUiWhereInstalledElseLiberationSans)
{
    // The expectation comes from the fonts of the machine running the test: Segoe UI wins when
    // both are there, and with neither the ASSERT below stops with the package to install.
    const auto installed = juce::Font::findAllTypefaceNames();
    const juce::String expected = installed.contains ("Segoe UI") ? "Segoe UI" : "Liberation Sans";
    ASSERT_TRUE (installed.contains (expected)) << "neither Segoe UI nor Liberation Sans is installed (fonts-liberation2)";
    EXPECT_EQ (defaultSansTypefaceName(), expected);
}

TEST (FontTests, FontsWithoutATypefaceUseTheDefaultFaceWhileTheLookAndFeelLives)
{
    const auto name = defaultSansTypefaceName();
    // Declared before the table and alive through the loop: a font that names no typeface gets its
    // face from the default look and feel, both when it is made and when it is measured.
    CustomLookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::TextButton button;

    struct Case { const char* what; juce::Font font; juce::Font expected; };
    // The three button rows fit 0.44 of the button's height, kept between 11 and 12.5. A height of
    // 20 would give 8.8 and expects 11, 28 gives 12.32 as it is, and 40 would give 17.6 and
    // expects 12.5.
    const Case cases[] = {
        { "ui, plain",        makeUiFont (12.5f),                        face (name, 12.5f) },
        { "ui, bold",         makeUiFont (13.0f, juce::Font::bold),      face (name, 13.0f, juce::Font::bold) },
        { "bold",             makeBoldFont (11.5f),                      face (name, 11.5f, juce::Font::bold).withExtraKerningFactor (0.03f) },
        { "style Regular",    juce::Font (10.5f).withTypefaceStyle ("Regular"), face (name, 10.5f) },
        { "pop-up menu",      lookAndFeel.getPopupMenuFont(),            face (name, 13.0f) },
        { "combo box",        lookAndFeel.getComboBoxFont (box),         face (name, 12.5f) },
        { "short button",     lookAndFeel.getTextButtonFont (button, 20), face (name, 11.0f, juce::Font::bold).withExtraKerningFactor (0.03f) },
        { "button",           lookAndFeel.getTextButtonFont (button, 28), face (name, 0.44f * 28.0f, juce::Font::bold).withExtraKerningFactor (0.03f) },
        { "tall button",      lookAndFeel.getTextButtonFont (button, 40), face (name, 12.5f, juce::Font::bold).withExtraKerningFactor (0.03f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.expected.getHeight());
        // Bold and the extra kerning change the width as well, so this catches a wrong style or
        // missing spacing, not just a wrong face.
        EXPECT_NEAR (widthOf (c.font), widthOf (c.expected), 0.01f);
    }
}

TEST (FontTests, MonospacedFontIsMonospaced)
{
    CustomLookAndFeel lookAndFeel;
    // A missing face would be replaced by another one without an error, so the name is checked
    // against the installed fonts first.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (defaultMonospacedTypefaceName()));
    for (auto style : { juce::Font::plain, juce::Font::bold })
    {
        const auto font = makeMonospacedFont (14.5f, style);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.5f);
        // The narrowest and the widest letters take the same room only in a monospaced face; bold
        // is checked as well because it may come from a separate font file.
        EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("WWWW"));
    }
}

TEST (LookAndFeelTests, IsTheDefaultWhileItLives)
{
    {
        // Nothing but the construction makes it the default, and the end of this block destroys
        // it, which the check after the block relies on.
        CustomLookAndFeel lookAndFeel;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
    }
    // Destroyed, it leaves the framework's own behind.
    EXPECT_EQ (dynamic_cast<CustomLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

//==============================================================================
TEST (OpenedWindowTests, TooltipOfTheWindowInThePalette)
{
    // As the window makes it: a child of the component that carries the look and feel.
    CustomLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (0, 0, 400, 200);
    {
        // With a parent given, the tip is a child component and not a desktop window, so this test
        // needs no display. displayTip shows it at once, without the 500 ms delay.
        juce::TooltipWindow tooltip (&window, 500);
        tooltip.displayTip ({ 40, 40 }, "Settings");
        ASSERT_TRUE (tooltip.isVisible());
        // Wide enough for the sampled columns, 2, the middle and the third from the right, to be
        // different places.
        ASSERT_GT (tooltip.getWidth(), 20);

        const auto image = paint (tooltip);
        const int cy = tooltip.getHeight() / 2;
        // Two pixels in from either side is the fill, clear of the text; column 0 and row 0 are
        // the border.
        EXPECT_TRUE (pixelIs (image, 2, cy, Palette::control));
        EXPECT_TRUE (pixelIs (image, tooltip.getWidth() - 3, cy, Palette::control));
        EXPECT_TRUE (pixelIs (image, 0, cy, Palette::outline));
        EXPECT_TRUE (pixelIs (image, tooltip.getWidth() / 2, 0, Palette::outline));
    }
    window.setLookAndFeel (nullptr);
}

namespace
{
    // Windows of their own need a display: the suites run under one (Xvfb on Linux, Wine's).
    bool haveDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // The item components of an open menu, top to bottom.
    juce::Array<juce::Component*> menuItems (juce::Component& menuWindow)
    {
        // Only direct children that are visible and taller than 10 px count as rows. They are
        // sorted by position because the order of children need not be the order on screen, and
        // the highlighted index counts from the top.
        juce::Array<juce::Component*> items;
        for (auto* child : menuWindow.getChildren())
            if (child->isVisible() && child->getHeight() > 10)
                items.add (child);
        std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        return items;
    }

    // highlightedIndex counts from 0, and every other row must have the plain card colour, so a
    // second highlighted row fails too. The ASSERT leaves only this helper; the calling test goes
    // on and still closes its menu.
    void expectMenuInThePalette (juce::Component& menuWindow, int highlightedIndex)
    {
        const auto image = paint (menuWindow);
        const auto items = menuItems (menuWindow);
        ASSERT_GE (items.size(), 2);

        for (int i = 0; i < items.size(); ++i)
        {
            SCOPED_TRACE (i);
            // The right end of a row, clear of its text.
            const auto row = items[i]->getBounds();
            const auto expected = i == highlightedIndex ? Palette::accentDark : Palette::card;
            EXPECT_TRUE (pixelIs (image, row.getRight() - 4, row.getCentreY(), expected));
        }
    }
}

TEST (OpenedWindowTests, ComboBoxListInThePaletteWithTheChosenItemHighlighted)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    CustomLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (100, 100, 300, 200);
    {
        juce::ComboBox box;
        window.addAndMakeVisible (box);
        box.setBounds (10, 10, 200, 30);
        // The ids start at 1, so the chosen id 2 is "Console 2", the row with index 1 that is
        // expected to be highlighted below.
        box.addItemList ({ "Console 1", "Console 2", "Console 3" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);

        box.showPopup();
        auto* menuWindow = modalWindow();
        ASSERT_NE (menuWindow, nullptr);
        // Compares addresses: the list must use this very object, not another one with similar
        // colours.
        EXPECT_EQ (&menuWindow->getLookAndFeel(), &lookAndFeel);
        expectMenuInThePalette (*menuWindow, 1);
        closeModalWindows();
    }
    window.setLookAndFeel (nullptr);
}

TEST (OpenedWindowTests, MenuShownWithoutALookAndFeelOfItsOwnInThePalette)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    // No component is involved here, so the menu can only get its colours from the default look
    // and feel, which this object becomes when constructed.
    CustomLookAndFeel lookAndFeel;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Channel");
    menu.addItem (1, "Kick");
    menu.addItem (2, "Snare");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 200, 1, 1 }).withItemThatMustBeVisible (2));

    auto* menuWindow = modalWindow();
    ASSERT_NE (menuWindow, nullptr);
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &lookAndFeel);
    const auto image = paint (*menuWindow);
    EXPECT_TRUE (pixelIs (image, menuWindow->getWidth() - 3, menuWindow->getHeight() / 2, Palette::card));
    closeModalWindows();
}

TEST (OpenedWindowTests, AlertBoxesInThePaletteWithOrWithoutAnAssociatedComponent)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    CustomLookAndFeel lookAndFeel;
    juce::Component window;
    window.setLookAndFeel (&lookAndFeel);
    window.setBounds (100, 100, 400, 300);

    // Without a component the box depends on the default look and feel; with one, it is given the
    // window that carries it.
    for (bool associated : { false, true })
    {
        SCOPED_TRACE (associated ? "associated with the window" : "no associated component");
        // The callback does nothing but has to be there: with one, the call returns while the box
        // is open, and the checks below run on the open box.
        if (associated)
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Change routing", "Route 1-8 to AES50-A?",
                                                "Change", "Cancel", &window, juce::ModalCallbackFunction::create ([] (int) {}));
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "LV1", "No capture yet.");

        // Null both when nothing is modal and when the modal component is something other than an
        // alert box.
        auto* alert = dynamic_cast<juce::AlertWindow*> (modalWindow());
        ASSERT_NE (alert, nullptr);
        const auto image = paint (*alert);
        const auto w = alert->getWidth();

        EXPECT_TRUE (pixelIs (image, w - 8, 8, Palette::card));
        EXPECT_TRUE (pixelIs (image, w / 2, 0, Palette::outline));

        // Its buttons are plain buttons of the look and feel.
        int buttons = 0;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                // Relative to the alert box, like the painted image, so no conversion is needed.
                const auto b = button->getBounds();
                EXPECT_TRUE (pixelIs (image, b.getX() + 3, b.getCentreY(), Palette::control)) << button->getButtonText();
                ++buttons;
            }
        // Also keeps the loop above from passing because it found no button at all.
        EXPECT_EQ (buttons, associated ? 2 : 1);
        // Closed within the pass, so the next one finds its own box as the modal window.
        closeModalWindows();
    }
    window.setLookAndFeel (nullptr);
}

//==============================================================================
// Focus and the mouse come from the window system: the fields on a window of their own.
namespace
{
    // Members are destroyed in reverse order, so the look and feel, declared first, outlives the
    // window and its fields.
    struct FieldWindow
    {
        CustomLookAndFeel lookAndFeel;
        juce::Component window;
        juce::ComboBox box;
        juce::TextEditor editor;
        juce::TextEditor other;

        FieldWindow()
        {
            window.setLookAndFeel (&lookAndFeel);
            window.setOpaque (true);
            for (auto* c : std::initializer_list<juce::Component*> { &box, &editor, &other })
                window.addAndMakeVisible (c);
            box.setBounds (10, 10, 200, 30);
            editor.setBounds (10, 50, 200, 30);
            other.setBounds (10, 90, 200, 30);
            window.setBounds (200, 200, 220, 130);
            // Focus and mouse-over need a native window, which this creates; 0 asks for no title
            // bar or other style.
            window.addToDesktop (0);
            window.setVisible (true);
            window.toFront (true);
        }

        // Runs while all members still exist, so the window lets go of the look and feel before
        // either is destroyed.
        ~FieldWindow() { window.setLookAndFeel (nullptr); }

        // Asks again on each poll, because the window system grants focus in its own time and may
        // ignore an early request. Focus on a child counts too. Returns false after 3 seconds.
        bool focus (juce::Component& c)
        {
            return testsupport::pumpUntil ([&] { c.grabKeyboardFocus(); return c.hasKeyboardFocus (true); }, 3000);
        }

        // Moves the real pointer to the centre of the field and waits until JUCE has noticed,
        // repeating the move on each poll. Returns false after 3 seconds, which the caller has to
        // check.
        bool hover (juce::Component& c)
        {
            auto mouse = juce::Desktop::getInstance().getMainMouseSource();
            return testsupport::pumpUntil ([&]
            {
                mouse.setScreenPosition (c.getScreenBounds().getCentre().toFloat());
                return c.isMouseOver (true);
            }, 3000);
        }
    };

    // The left edge holds half a pixel of the field's fill under its outline.
    juce::Colour edgeOf (juce::Colour outline)
    {
        // The order of the layers matters: the half-strength fill goes over the background, and
        // the outline over both. Comparing with the outline colour alone would miss what may show
        // through it.
        return over ({ Palette::background, Palette::control.withMultipliedAlpha (0.5f), outline });
    }
}

TEST (OpenedWindowTests, OutlinesOfFocusedAndHoveredFields)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    FieldWindow w;

    ASSERT_TRUE (w.focus (w.box));
    // Each field is painted by itself, so 0, 15 is its own left edge, halfway down its 30 px
    // height.
    EXPECT_TRUE (pixelIs (paint (w.box, Palette::background), 0, 15, edgeOf (Palette::accent))) << "focused combo box";

    ASSERT_TRUE (w.focus (w.editor));
    EXPECT_TRUE (pixelIs (paint (w.editor, Palette::background), 0, 15, edgeOf (Palette::accent))) << "focused editor";
    // The editor still has the focus here, so the accent outline needs an editor that is both
    // focused and writable.
    w.editor.setReadOnly (true);
    EXPECT_TRUE (pixelIs (paint (w.editor, Palette::background), 0, 15, edgeOf (Palette::outline))) << "focused read-only editor";
    w.editor.setReadOnly (false);

    // Moves the focus to the third field, so what the combo box shows next comes from the mouse
    // alone.
    ASSERT_TRUE (w.focus (w.other));
    if (w.hover (w.box))
    {
        EXPECT_TRUE (pixelIs (paint (w.box, Palette::background), 0, 15, edgeOf (Palette::raised))) << "combo box under the mouse";
        // Hovering another field is how the pointer leaves the combo box, whose outline must then
        // return to normal.
        ASSERT_TRUE (w.hover (w.other));
        EXPECT_TRUE (pixelIs (paint (w.box, Palette::background), 0, 15, edgeOf (Palette::outline))) << "combo box, mouse gone";
    }
    else
    {
        ADD_FAILURE() << "the pointer could not be moved over the combo box";
    }
}
