// Writes "widget-gallery.png" into the working directory (ctest: the build's tests/app/window):
// every widget in every state at its size in the window, enlarged twice pixel for pixel, and the
// pop-up list, tooltip and alert box the window opens. For looking at, not for comparing.
#include "LookAndFeel.h"
#include "WidgetImages.h"
#include "Widgets.h"

#include <iostream>
#include <memory>
#include <vector>

using widgetimages::closeModalWindows;
using widgetimages::modalWindow;

namespace
{
    // A whole number, so each source pixel becomes an even 2 x 2 block: a 96 x 30 button takes 192
    // x 60 on the sheet.
    constexpr int scale = 2;

    struct Cell
    {
        juce::String label;
        juce::Image image;
    };

    // Collects painted cells row by row; render() lays them out afterwards. The cells hold
    // finished images, so the widgets themselves may be gone by then.
    struct Gallery
    {
        // Declared before the window so that it is destroyed after it; the destructor also
        // detaches it from the window first.
        CustomLookAndFeel lookAndFeel;
        // Only a parent for the widgets, never put on the desktop: children without a look of
        // their own find the gallery's through it.
        juce::Component window;
        std::vector<std::pair<juce::String, std::vector<Cell>>> rows;

        Gallery() { window.setLookAndFeel (&lookAndFeel); window.setBounds (0, 0, 600, 400); }
        ~Gallery() { window.setLookAndFeel (nullptr); }

        // Must come before the first add() or addImage(), which append to rows.back(); that is
        // undefined on an empty vector.
        void row (const juce::String& title) { rows.push_back ({ title, {} }); }

        // Takes the size in unscaled pixels. The widget is borrowed: it is painted while it is a
        // child, so it draws with the window's look, then detached, and only its image is kept.
        void add (const juce::String& label, juce::Component& c, int w, int h)
        {
            window.addAndMakeVisible (c);
            c.setBounds (0, 0, w, h);
            rows.back().second.push_back ({ label, widgetimages::paint (c, Palette::background) });
            window.removeChildComponent (&c);
        }

        // For components that chose their own size and were painted by the caller, where add()
        // would impose one.
        void addImage (const juce::String& label, const juce::Image& image)
        {
            rows.back().second.push_back ({ label, image });
        }

        // Two passes with the same arithmetic, the first to measure and the second to draw; a
        // change to the spacing in one must be made in the other. A single row with one 96 x 30
        // cell gives width 90 + 192 + 12 = 294 and height 12 + 16 + 60 + 12 = 100. At least one
        // row is needed, or the width stays 0.
        juce::Image render() const
        {
            const int margin = 12, labelHeight = 16, titleWidth = 90;
            int width = 0, height = margin;
            for (auto& [title, cells] : rows)
            {
                int x = titleWidth, rowHeight = 0;
                for (auto& c : cells)
                {
                    // The minimum of 70 leaves room for the label above small widgets: an 18 pixel
                    // icon is drawn 36 wide but still advances x by 70 + 12 = 82.
                    x += juce::jmax (c.image.getWidth() * scale, 70) + margin;
                    rowHeight = juce::jmax (rowHeight, c.image.getHeight() * scale);
                }
                width = juce::jmax (width, x);
                height += labelHeight + rowHeight + margin;
            }

            juce::Image sheet (juce::Image::ARGB, width, height, true);
            juce::Graphics g (sheet);
            g.fillAll (Palette::card);
            g.setFont (makeUiFont (11.0f));

            int y = margin;
            for (auto& [title, cells] : rows)
            {
                int x = titleWidth, rowHeight = 0;
                g.setColour (Palette::text);
                // Starts below the label line, level with the top of the images, and ends at 8 +
                // 78 = 86, just short of the first cell at 90.
                g.drawText (title, 8, y + labelHeight, titleWidth - 12, 20, juce::Justification::centredLeft);
                for (auto& c : cells)
                {
                    g.setColour (Palette::muted);
                    g.drawText (c.label, x, y, juce::jmax (c.image.getWidth() * scale, 70), labelHeight, juce::Justification::centredLeft);
                    // Low quality copies the nearest pixel; smoother resampling would blur the
                    // edges the enlargement is meant to show.
                    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                    g.drawImage (c.image, x, y + labelHeight, c.image.getWidth() * scale, c.image.getHeight() * scale,
                                 0, 0, c.image.getWidth(), c.image.getHeight());
                    x += juce::jmax (c.image.getWidth() * scale, 70) + margin;
                    rowHeight = juce::jmax (rowHeight, c.image.getHeight() * scale);
                }
                y += labelHeight + rowHeight + margin;
            }
            return sheet;
        }
    };

    // The mouse state is set last because a button recomputes it from the real mouse when its
    // enablement changes.
    void setState (juce::Button& b, bool on, juce::Button::ButtonState state, bool enabled)
    {
        b.setToggleState (on, juce::dontSendNotification);
        b.setEnabled (enabled);
        b.setState (state);
    }

    struct ButtonState { const char* label; bool on; juce::Button::ButtonState state; bool enabled; };
    // The disabled entries use buttonNormal, which the switch row relies on when it filters this
    // table.
    const ButtonState buttonStates[] = {
        { "off",        false, juce::Button::buttonNormal, true },
        { "over",       false, juce::Button::buttonOver,   true },
        { "down",       false, juce::Button::buttonDown,   true },
        { "on",         true,  juce::Button::buttonNormal, true },
        { "on, over",   true,  juce::Button::buttonOver,   true },
        { "disabled",   false, juce::Button::buttonNormal, false },
        { "on, dis.",   true,  juce::Button::buttonNormal, false },
    };

}

// Fails only when the PNG can't be written or doesn't read back at the same size; how the widgets
// look is left to the eye.
TEST (WidgetGallery, WritesEveryWidgetInEveryState)
{
    Gallery gallery;

    struct ButtonKind { const char* title; const char* id; const char* text; int w, h; };
    for (const auto& kind : { ButtonKind { "button", "", "Connect", 96, 30 },
                              ButtonKind { "PHASE", "phase", "PHASE", 76, 28 },
                              ButtonKind { "48V", "phantom", "48V", 76, 28 },
                              ButtonKind { "tab", "tab", "Console", 97, 32 } })
    {
        gallery.row (kind.title);
        for (const auto& s : buttonStates)
        {
            // A new button for each state, so nothing carries over from the previous cell.
            juce::TextButton b (kind.text);
            b.setComponentID (kind.id);
            setState (b, s.on, s.state, s.enabled);
            gallery.add (s.label, b, kind.w, kind.h);
        }
    }

    gallery.row ("switch");
    // Keeps four of the seven states: off, on, disabled, and on while disabled.
    for (const auto& s : buttonStates)
        if (s.state == juce::Button::buttonNormal)
        {
            juce::TextButton b ("Always on top");
            b.setComponentID ("switch");
            setState (b, s.on, s.state, s.enabled);
            gallery.add (s.label, b, 200, 30);
        }

    gallery.row ("text editor");
    struct EditorCase { const char* label; const char* text; bool enabled; };
    for (auto [label, text, enabled] : { EditorCase { "empty", "", true }, EditorCase { "text", "192.168.1.20", true }, EditorCase { "disabled", "192.168.1.20", false } })
    {
        juce::TextEditor e;
        // Set before the text, because setFont applies to text inserted afterwards.
        e.setFont (makeUiFont (13.0f));
        e.setText (text, false);
        e.setEnabled (enabled);
        gallery.add (label, e, 160, 30);
    }

    gallery.row ("combo box");
    struct ComboCase { const char* label; int selected; bool enabled; };
    // Id 0 means no selection in a combo box, which is why the item's id starts at 1.
    for (auto [label, selected, enabled] : { ComboCase { "nothing", 0, true }, ComboCase { "chosen", 1, true }, ComboCase { "disabled", 1, false } })
    {
        juce::ComboBox box;
        box.addItem ("X32 192.168.1.20", 1);
        box.setSelectedId (selected, juce::dontSendNotification);
        box.setEnabled (enabled);
        gallery.add (label, box, 160, 30);
    }

    gallery.row ("gain knob");
    struct KnobCase { const char* label; double value; bool enabled; };
    // 0.001 is one step of the range, the smallest value that differs from 0.
    for (auto [label, value, enabled] : { KnobCase { "0", 0.0, true }, KnobCase { "0.001", 0.001, true }, KnobCase { "0.25", 0.25, true },
                                          KnobCase { "1", 1.0, true }, KnobCase { "disabled", 0.5, false } })
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0.0, 1.0, 0.001);
        // Angles run clockwise from the top: 216 to 504 degrees, a sweep of 288 with the middle
        // value pointing straight up. 0.25 therefore lies at 216 + 72 = 288 degrees.
        knob.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
        knob.setValue (value, juce::dontSendNotification);
        knob.setEnabled (enabled);
        gallery.add (label, knob, 73, 73);
    }

    gallery.row ("gear, close");
    struct IconCase { const char* label; juce::Button::ButtonState state; bool on; };
    for (auto [label, state, on] : { IconCase { "gear", juce::Button::buttonNormal, false }, IconCase { "over", juce::Button::buttonOver, false },
                                     IconCase { "down", juce::Button::buttonDown, false }, IconCase { "open", juce::Button::buttonNormal, true } })
    {
        GearButton gear;
        setState (gear, on, state, true);
        gallery.add (label, gear, 18, 18);
    }
    // No new row is started, so these three cells follow the four gear cells.
    for (auto [label, state, on] : { IconCase { "close", juce::Button::buttonNormal, false }, IconCase { "over", juce::Button::buttonOver, false },
                                     IconCase { "down", juce::Button::buttonDown, false } })
    {
        CloseButton close;
        setState (close, on, state, true);
        gallery.add (label, close, 20, 20);
    }

    gallery.row ("status dots");
    struct DotsCase { const char* label; juce::Colour console, lv1; };
    for (auto [label, console, lv1] : { DotsCase { "idle", Palette::off, Palette::off }, DotsCase { "working", Palette::green, Palette::green },
                                        DotsCase { "busy, blind", Palette::amber, Palette::amber }, DotsCase { "trouble", Palette::red, Palette::off } })
    {
        StatusDots dots;
        // The colours must be set before add(), which paints at once.
        dots.consoleColour = console;
        dots.lv1Colour = lv1;
        gallery.add (label, dots, 20, 14);
    }

    gallery.row ("opened");
    {
        // With a parent given, the tooltip becomes a child of the gallery window instead of a
        // desktop window, so it needs no display. displayTip shows it directly, without the 500 ms
        // hover delay.
        juce::TooltipWindow tooltip (&gallery.window, 500);
        tooltip.displayTip ({ 10, 10 }, "Settings");
        gallery.addImage ("tooltip", widgetimages::paint (tooltip, Palette::background));
    }

    // The list and the alert box open on the desktop. Without a display both are skipped, and the
    // row holds just the tooltip.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        juce::ComboBox box;
        gallery.window.addAndMakeVisible (box);
        box.setBounds (10, 10, 160, 30);
        box.addItemList ({ "Console 1", "Console 2", "Console 3" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        // Returns without waiting for a choice, so the open list can be fetched and painted next.
        box.showPopup();
        if (auto* menu = modalWindow())
            gallery.addImage ("pop-up list", widgetimages::paint (*menu, Palette::background));
        // Waits for the list to be deleted while the box it belongs to still exists.
        closeModalWindows();

        // Passing a callback, even an empty one, makes the call return at once instead of waiting
        // for an answer.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Change routing",
                                            "Route card outputs 1-8 from AES50-A?", "Change", "Cancel", &gallery.window, juce::ModalCallbackFunction::create ([] (int) {}));
        if (auto* alert = modalWindow())
            gallery.addImage ("alert box", widgetimages::paint (*alert, Palette::background));
        closeModalWindows();
    }

    const auto sheet = gallery.render();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("widget-gallery.png");
    // FileOutputStream appends to an existing file, so without this the new PNG would land behind
    // the old one.
    file.deleteFile();
    {
        // The inner scope closes the stream, flushing it to disk before the file is read back.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    // An unreadable file gives a null image of size 0 x 0, so the checks below fail rather than
    // crash.
    const auto back = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (back.getWidth(), sheet.getWidth());
    EXPECT_EQ (back.getHeight(), sheet.getHeight());
    std::cout << "widget gallery: " << file.getFullPathName() << std::endl;
}
