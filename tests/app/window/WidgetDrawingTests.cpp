// Every widget painted at its size in the window into an image, its pixels checked against the
// palette and the drawing rules. Buttons carry no text here: no text pixel is compared.
#include "LookAndFeel.h"
#include "WidgetImages.h"
#include "Widgets.h"

#include <cmath>
#include <functional>
#include <optional>

using widgetimages::near;
using widgetimages::over;
using widgetimages::paint;
using widgetimages::pixelIs;

namespace
{
    // The bottom layer of nearly every expected colour: over lists its layers from the back to the
    // front, beginning with this one.
    const juce::Colour bg = Palette::background;
    using Points = std::initializer_list<std::pair<int, int>>;

    // A look and feel set on a parent, as the window sets it on itself.
    struct Host
    {
        // Declared before the parent so that it is destroyed after it. The destructor still
        // detaches it first, since a component must not keep pointing at a look and feel that is
        // going away.
        CustomLookAndFeel lookAndFeel;
        juce::Component parent;

        Host() { parent.setLookAndFeel (&lookAndFeel); parent.setBounds (0, 0, 400, 200); }
        ~Host() { parent.setLookAndFeel (nullptr); }

        // The widget gets no look and feel of its own; it finds the parent's by walking up the
        // hierarchy. The host doesn't own it: tests declare the widget after the host, so it is
        // destroyed first and leaves the parent by itself.
        void adopt (juce::Component& c, int w, int h)
        {
            parent.addAndMakeVisible (c);
            c.setBounds (0, 0, w, h);
        }
    };

    //==============================================================================
    enum class State { normal, over, down };

    // One row of the table below: how the button is set up, then the colours it must show. The
    // fill, outline and LED are given before blending with the background, with any dimming
    // already in their alpha.
    struct ButtonCase
    {
        const char* name;
        const char* id;
        bool on;
        State state;
        bool enabled;
        // A JUCE component counts as disabled when its parent is, so a button that is itself
        // enabled must still be drawn dimmed.
        bool parentEnabled;
        juce::Colour fill;
        juce::Colour outline;
        // Empty for buttons without an LED; the test then demands plain fill at the LED's place.
        std::optional<juce::Colour> led;
    };

    constexpr float E = 0.4f;   // a disabled widget's opacity

    const juce::Colour control = Palette::control;
    // 0x73 is 115 of 255, about 45 % opacity. The cast picks the overload that takes a byte; the
    // other one takes a float from 0 to 1.
    const juce::Colour phaseOff = Palette::accent.withAlpha ((juce::uint8) 0x73);

    // Pressed rows brighten first and darken afterwards, because a pressed button is also under
    // the mouse; the order matters for the rounded result. Disabled rows replace the alpha of
    // opaque colours with 0.4, but phaseOff is already translucent and has its alpha multiplied:
    // 0.45 × 0.4 gives about 0.18, where withAlpha would give 0.4.
    const ButtonCase buttonCases[] = {
        { "plain",                "",        false, State::normal, true,  true,  control,                                   Palette::outline, {} },
        { "plain under mouse",    "",        false, State::over,   true,  true,  control.brighter (0.06f),                  Palette::outline, {} },
        { "plain pressed",        "",        false, State::down,   true,  true,  control.brighter (0.06f).darker (0.2f),    Palette::outline, {} },
        { "plain toggled on",     "primary", true,  State::normal, true,  true,  Palette::accentDark,                       Palette::outline, {} },
        { "plain on, pressed",    "",        true,  State::down,   true,  true,  Palette::accentDark.brighter (0.06f).darker (0.2f), Palette::outline, {} },
        { "plain disabled",       "",        false, State::normal, false, true,  control.withAlpha (E),                     Palette::outline.withAlpha (E), {} },
        { "plain, parent disabled", "",      false, State::normal, true,  false, control.withAlpha (E),                     Palette::outline.withAlpha (E), {} },
        { "plain on, disabled",   "",        true,  State::normal, false, true,  Palette::accentDark.withAlpha (E),         Palette::outline.withAlpha (E), {} },
        { "phase off",            "phase",   false, State::normal, true,  true,  control,                                   phaseOff,            Palette::raised },
        { "phase on",             "phase",   true,  State::normal, true,  true,  control,                                   Palette::accent,     Palette::accentLight },
        { "phase on, over",       "phase",   true,  State::over,   true,  true,  control.brighter (0.06f),                  Palette::accent,     Palette::accentLight },
        { "phase on, disabled",   "phase",   true,  State::normal, false, true,  control.withAlpha (E),                     Palette::accent.withAlpha (E), Palette::accentLight.withAlpha (E) },
        { "phase off, disabled",  "phase",   false, State::normal, false, true,  control.withAlpha (E),                     phaseOff.withMultipliedAlpha (E), Palette::raised.withAlpha (E) },
        { "phantom off",          "phantom", false, State::normal, true,  true,  control,                                   phaseOff,            Palette::raised },
        { "phantom on",           "phantom", true,  State::normal, true,  true,  control,                                   Palette::phantomRed, Palette::phantomRed },
        { "phantom on, pressed",  "phantom", true,  State::down,   true,  true,  control.brighter (0.06f).darker (0.2f),    Palette::phantomRed, Palette::phantomRed },
        { "phantom on, disabled", "phantom", true,  State::normal, false, true,  control.withAlpha (E),                     Palette::phantomRed.withAlpha (E), Palette::phantomRed.withAlpha (E) },
    };

    void setUp (juce::TextButton& b, const char* id, bool on, State state, bool enabled)
    {
        b.setComponentID (id);
        b.setToggleState (on, juce::dontSendNotification);
        b.setEnabled (enabled);
        // The state comes last because a JUCE button works out its state again from the mouse when
        // its enablement changes, which would undo a state forced earlier.
        b.setState (state == State::over ? juce::Button::buttonOver
                  : state == State::down ? juce::Button::buttonDown
                                         : juce::Button::buttonNormal);
    }
}

TEST (ButtonDrawingTests, FillOutlineAndLedByIdAndState)
{
    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        juce::TextButton button;
        const int w = 76, h = 28;   // PHASE and 48V in the compact window
        host.adopt (button, w, h);
        // Set after the button has joined the parent and before it is painted, so the parent's
        // enablement counts in the drawing.
        host.parent.setEnabled (c.parentEnabled);
        setUp (button, c.id, c.on, c.state, c.enabled);

        const auto image = paint (button, bg);
        const int cy = 14;   // 0.5 + (28 - 1) / 2

        // The middle of the button shows bare fill because the button has no text.
        EXPECT_TRUE (pixelIs (image, w / 2, cy, over ({ bg, c.fill })));
        // The outline's pixel column also holds the half pixel of fill under it.
        const auto edge = over ({ bg, c.fill.withMultipliedAlpha (0.5f), c.outline });
        // The one pixel wide outline is centred half a pixel inside the bounds, so it covers the
        // outermost pixels completely while the fill beneath reaches only halfway into them. The
        // left, right and top edges must all show the same blend.
        EXPECT_TRUE (pixelIs (image, 0, cy, edge));
        EXPECT_TRUE (pixelIs (image, w - 1, cy, edge));
        EXPECT_TRUE (pixelIs (image, w / 2, 0, edge));

        // The sample at (9, 13) lies inside the LED. For ids without one the same pixel must equal
        // the fill, which catches an LED drawn on the wrong kind of button.
        if (c.led)
            EXPECT_TRUE (pixelIs (image, 9, cy - 1, over ({ bg, c.fill, *c.led })));
        else
            EXPECT_TRUE (pixelIs (image, 9, cy - 1, over ({ bg, c.fill })));
    }
}

TEST (ButtonDrawingTests, TabShowsOnlyItsUnderlineWhenSelectedUndimmedWhenDisabled)
{
    // Only the toggle state decides the underline; mouse state and enablement are varied to show
    // that they change nothing.
    struct Case { const char* name; bool on; State state; bool enabled; bool underline; };
    const Case cases[] = {
        { "off",               false, State::normal, true,  false },
        { "off, under mouse",  false, State::over,   true,  false },
        { "on",                true,  State::normal, true,  true },
        { "on, pressed",       true,  State::down,   true,  true },
        { "on, disabled",      true,  State::normal, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        juce::TextButton tab;
        // The bar is inset 10.5 from each side of the 97 pixels. The samples at x 11 and 85 and y
        // 30 are fully covered by it, whereas pixels 10 and 86 and rows 29 and 31 are half covered
        // and are left out.
        host.adopt (tab, 97, 32);
        setUp (tab, "tab", c.on, c.state, c.enabled);
        const auto image = paint (tab, bg);

        // Bar from x 10.5 to 86.5, y 29.5 to 31.5.
        for (int x : { 11, 48, 85 })
            EXPECT_TRUE (pixelIs (image, x, 30, c.underline ? Palette::text : bg, 1));
        // Just past both ends of the bar, just above it, in the middle of the tab and at its
        // edges: the background must be untouched, so a tab has neither fill nor outline.
        for (auto [x, y] : Points { { 9, 30 }, { 87, 30 }, { 48, 28 }, { 48, 16 }, { 0, 16 }, { 96, 0 } })
            EXPECT_TRUE (pixelIs (image, x, y, bg, 0));
    }
}

TEST (ButtonDrawingTests, SwitchTrackAndThumbByState)
{
    struct Case { const char* name; bool on; bool enabled; };
    // The size stays the same in all four cases, so the thumb is the only part that moves;
    // enablement changes just the opacity.
    for (const auto& c : { Case { "off", false, true }, Case { "on", true, true },
                           Case { "off, disabled", false, false }, Case { "on, disabled", true, false } })
    {
        SCOPED_TRACE (c.name);
        Host host;
        juce::TextButton toggle;
        host.adopt (toggle, 200, 30);
        setUp (toggle, "switch", c.on, State::normal, c.enabled);
        const auto image = paint (toggle, bg);
        // Goes into track and thumb separately, so on a disabled switch the track shows through
        // the translucent thumb, and the expected colour there needs all three layers.
        const auto a = c.enabled ? 1.0f : E;

        // Track 164.5 … 194.5 × 7 … 23; the thumb centred at x 172.5 when off, 186.5 when on.
        const auto track = (c.on ? Palette::accent : Palette::outline).withAlpha (a);
        const auto thumb = (c.on ? Palette::white : Palette::muted).withAlpha (a);
        // Pixel 172 spans 172 to 173 and pixel 186 spans 186 to 187, so their middles are the two
        // thumb centres.
        const int offPlace = 172, onPlace = 186;
        EXPECT_TRUE (pixelIs (image, c.on ? onPlace : offPlace, 14, over ({ bg, track, thumb })));
        // The place the thumb is not at must show bare track, which catches a thumb drawn on the
        // wrong side or in both places.
        EXPECT_TRUE (pixelIs (image, c.on ? offPlace : onPlace, 14, over ({ bg, track })));
        // Between the two places of the thumb only the track shows.
        EXPECT_TRUE (pixelIs (image, 179, 14, over ({ bg, track })));
        EXPECT_TRUE (pixelIs (image, 179, 15, over ({ bg, track })));
        // Nothing left of the track or outside it: no button background.
        for (auto [x, y] : Points { { 163, 15 }, { 100, 15 }, { 0, 15 }, { 196, 15 }, { 179, 5 }, { 179, 24 } })
            EXPECT_TRUE (pixelIs (image, x, y, bg, 0));
    }
}

//==============================================================================
TEST (FieldDrawingTests, ComboBoxFillOutlineAndArrowHalfOpaqueWhenDisabled)
{
    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        Host host;
        juce::ComboBox box;
        host.adopt (box, 200, 30);
        box.setEnabled (enabled);
        const auto image = paint (box, bg);
        // A disabled combo box is dimmed to a half, not to the 0.4 used for buttons.
        const auto a = enabled ? 1.0f : 0.5f;

        const auto fill = Palette::control.withAlpha (a);
        EXPECT_TRUE (pixelIs (image, 100, 15, over ({ bg, fill })));
        // Same half pixel of fill under the outline as on the buttons. When disabled the halves
        // multiply: the fill counts with 0.5 × 0.5 = 0.25 here.
        EXPECT_TRUE (pixelIs (image, 0, 15, over ({ bg, fill.withMultipliedAlpha (0.5f), Palette::outline.withAlpha (a) })));
        EXPECT_TRUE (pixelIs (image, 100, 29, over ({ bg, fill.withMultipliedAlpha (0.5f), Palette::outline.withAlpha (a) })));

        // The arrow's left leg runs from (182.5, 13.5) to (186, 17): it passes the middle of
        // pixel (184, 15). Left of the arrow and below its tip there is only fill.
        const auto arrowPixel = image.getPixelAt (184, 15);
        const auto fillOnly = over ({ bg, fill });
        const auto arrowFull = over ({ bg, fill, Palette::muted.withAlpha (a) });
        // The arrow's line is antialiased and slanted, so the pixel is not expected to reach the
        // full arrow colour, only to pass the midpoint. With reds of 40 for the fill and 160 for
        // the arrow it would have to exceed 100.
        EXPECT_GT (arrowPixel.getRed(), fillOnly.getRed() + (arrowFull.getRed() - fillOnly.getRed()) / 2);
        EXPECT_TRUE (pixelIs (image, 180, 15, fillOnly));
        EXPECT_TRUE (pixelIs (image, 186, 20, fillOnly));
    }
}

TEST (FieldDrawingTests, TextEditorFillAndOutlineWithoutFocus)
{
    // Both modes must look the same, so the expected colours don't depend on readOnly.
    for (bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly ? "read-only" : "editable");
        Host host;
        juce::TextEditor editor;
        host.adopt (editor, 200, 30);
        editor.setReadOnly (readOnly);
        const auto image = paint (editor, bg);

        // The editor is empty, so its middle holds no text pixel and shows the fill alone.
        EXPECT_TRUE (pixelIs (image, 100, 15, over ({ bg, Palette::control })));
        const auto edge = over ({ bg, Palette::control.withMultipliedAlpha (0.5f), Palette::outline });
        EXPECT_TRUE (pixelIs (image, 0, 15, edge));
        EXPECT_TRUE (pixelIs (image, 199, 15, edge));
    }
}

//==============================================================================
namespace
{
    // Angles run clockwise from 12 o'clock, as JUCE's rotary sliders count them: 1.2 pi is 216°
    // and 2.8 pi is 504°, one full turn past 144°. Keeping the end above the start makes the sweep
    // 288° through the top, with value 0.5 exactly at 12 o'clock and a gap of 72° at the bottom.
    constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
    constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

    // The gain knob's 73 × 73 in the window: area 2 … 71, centre 36.5, R 34.5, the arcs at
    // radius 28.5 and 2.415 wide, the body of radius 23.085.
    constexpr float centre = 36.5f, outerRadius = 34.5f, arcRadius = 28.5f, arcWidth = 2.415f, bodyRadius = 23.085f;

    // Cosine and sine start at 3 o'clock, so a quarter turn is taken off; y grows downwards, which
    // makes growing angles go clockwise. Radius 28.5 at 2 pi gives (36.5, 8), straight above the
    // centre.
    juce::Point<float> knobPoint (float radius, float angle)
    {
        return { centre + radius * std::cos (angle - juce::MathConstants<float>::halfPi),
                 centre + radius * std::sin (angle - juce::MathConstants<float>::halfPi) };
    }

    juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
    {
        // Rounding down finds the pixel that contains the point: pixel 36 covers x from 36 up to
        // 37.
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }

    juce::Image paintKnob (double value, bool enabled = true)
    {
        Host host;
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // The step must be finer than the values under test; with a coarser one 0.001 and 0.002
        // could snap to a neighbour. The range is also set before the value, since a slider limits
        // its value to its range.
        knob.setRange (0.0, 1.0, 0.0001);
        knob.setRotaryParameters (startAngle, endAngle, true);
        host.adopt (knob, 73, 73);
        knob.setValue (value, juce::dontSendNotification);
        knob.setEnabled (enabled);
        return paint (knob, bg);
    }

    // Turns a share of the sweep into an angle: 0 is the start, 1 the end, and 0.25 gives 1.6 pi,
    // or 288°. The tests use it for values and tick places alike.
    float arcAngle (float t) { return startAngle + t * (endAngle - startAngle); }

    // Green tells the blue value arc (0x9e) from the grey track (0x2e) and the background.
    bool valueArcAt (const juce::Image& image, float t) { return pixelAt (image, knobPoint (arcRadius, arcAngle (t))).getGreen() > 100; }
    bool trackAt (const juce::Image& image, float t)
    {
        // Accepts greens from 31 to 49 (0x2e is 46): the lower bound keeps out the background, the
        // upper one the value arc.
        const auto g = pixelAt (image, knobPoint (arcRadius, arcAngle (t))).getGreen();
        return g > 30 && g <= 0x2e + 3;
    }

    // The pixels the two arcs can reach, well clear of the ticks and the body.
    bool inArcRing (int x, int y)
    {
        // Measured from the middle of the pixel, hence the added halves. The ring reaches 1.2075 +
        // 1 to each side of radius 28.5, about 26.3 to 30.7, which leaves room to the body at
        // 23.085 and to the tick samples at 33.
        const auto d = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ centre, centre });
        return std::abs (d - arcRadius) < arcWidth / 2.0f + 1.0f;
    }
}

TEST (KnobDrawingTests, ValueArcFromStartToValueOnlyAboveOneThousandth)
{
    const auto zero = paintKnob (0.0);
    const auto thousandth = paintKnob (0.001);
    const auto justAbove = paintKnob (0.002);
    const auto half = paintKnob (0.5);
    const auto full = paintKnob (1.0);

    // Only pixels in the arc ring are compared, because the pointer turns with the value too and
    // would make the images differ inside the body.
    int differentAtThousandth = 0, differentJustAbove = 0;
    for (int y = 0; y < 73; ++y)
        for (int x = 0; x < 73; ++x)
            if (inArcRing (x, y))
            {
                differentAtThousandth += zero.getPixelAt (x, y) != thousandth.getPixelAt (x, y) ? 1 : 0;
                differentJustAbove += zero.getPixelAt (x, y) != justAbove.getPixelAt (x, y) ? 1 : 0;
            }
    // At exactly 0.001 no value arc may appear, so the ring must equal that of a knob at zero
    // pixel for pixel.
    EXPECT_EQ (differentAtThousandth, 0);
    // At 0.002 the arc is under a third of a pixel long (0.002 × 1.6 pi × 28.5, about 0.29), so it
    // is enough that some pixel changes.
    EXPECT_GT (differentJustAbove, 0);

    // The places keep a little off 0 and 1, where the arcs end and pixels may be partly covered.
    for (float t : { 0.02f, 0.25f, 0.5f, 0.75f, 0.98f })
    {
        SCOPED_TRACE (t);
        EXPECT_TRUE (trackAt (zero, t));
        EXPECT_TRUE (valueArcAt (full, t));
        // At half value the arc ends right at this place, so the pixel may be a mixture and
        // neither colour can be demanded.
        if (t != 0.5f)
        {
            // Comparing with the condition checks both sides: before the middle the value arc must
            // show, after it must not, and the next line asks the reverse of the track.
            EXPECT_EQ (valueArcAt (half, t), t < 0.5f);
            EXPECT_EQ (trackAt (half, t), t > 0.5f);
        }
    }

    // Under the start and the end, the gap at the bottom: nothing.
    EXPECT_TRUE (pixelIs (full, 36, (int) (centre + arcRadius), bg, 0));
}

TEST (KnobDrawingTests, TicksBodyAndPointer)
{
    for (double value : { 0.0, 0.25, 1.0 })
    {
        SCOPED_TRACE (value);
        const auto image = paintKnob (value);
        const auto v = arcAngle ((float) value);

        for (int k = 0; k <= 6; ++k)
        {
            // Seven ticks divide the sweep into six equal parts, and halfway between them there
            // must be pure background. For k = 6 the halfway point is 6.5 / 6, past the end of the
            // sweep, so that check falls into the gap at the bottom.
            EXPECT_GT (pixelAt (image, knobPoint (outerRadius - 1.5f, arcAngle ((float) k / 6.0f))).getRed(), bg.getRed() + 12) << k;
            EXPECT_TRUE (near (pixelAt (image, knobPoint (outerRadius - 1.5f, arcAngle (((float) k + 0.5f) / 6.0f))), bg, 0)) << k;
        }

        // The pointer from 0.25 k to 0.85 k along the value angle; the body elsewhere.
        EXPECT_GT (pixelAt (image, knobPoint (0.55f * bodyRadius, v)).getRed(), 150);
        // Half a turn from the pointer, at the same radius, the body must show no trace of it.
        EXPECT_TRUE (near (pixelAt (image, knobPoint (0.55f * bodyRadius, v + juce::MathConstants<float>::pi)),
                           over ({ bg, Palette::control.brighter (0.08f) })));
        // On the pointer's own angle but nearer the centre than its inner end at 0.25, so the body
        // must still be plain here.
        EXPECT_TRUE (near (pixelAt (image, knobPoint (0.1f * bodyRadius, v)), over ({ bg, Palette::control.brighter (0.08f) })));
    }
}

TEST (KnobDrawingTests, DisabledKnobAtFortyPercent)
{
    // Full value puts the value arc along the whole sweep, so the sample at its middle lies well
    // away from both ends.
    const auto image = paintKnob (1.0, false);
    const auto body = over ({ bg, Palette::control.brighter (0.08f).withAlpha (E) });
    EXPECT_TRUE (near (pixelAt (image, knobPoint (0.55f * bodyRadius, arcAngle (1.0f) + juce::MathConstants<float>::pi)), body));
    const auto arc = pixelAt (image, knobPoint (arcRadius, arcAngle (0.5f)));
    // The dimmed value arc lies over a dimmed track, so its green is held between two bounds
    // instead of matched exactly: at most 3 above both layers at 0.4, and above the accent alone
    // at 0.4 × 0.7 = 0.28. An arc drawn undimmed breaks the upper bound.
    EXPECT_LT (arc.getGreen(), over ({ bg, Palette::outline.withAlpha (E), Palette::accent.withAlpha (E) }).getGreen() + 4);
    EXPECT_GT (arc.getGreen(), over ({ bg, Palette::accent.withAlpha (E * 0.7f) }).getGreen());
}

//==============================================================================
// The small widgets against their shapes computed from the geometry alone: each pixel's share
// of the ideal shape (16 × 16 samples) is its expected opacity on a transparent image.
namespace
{
    using Shape = std::function<bool (float, float)>;

    float coverage (const Shape& inside, int x, int y)
    {
        // The samples sit in the middle of each of the 256 cells, from 1/32 to 31/32 of the pixel,
        // so none falls on the pixel's border. A shape that fills the left half of the pixel
        // scores 128 hits, or 0.5.
        int hits = 0;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                hits += inside ((float) x + ((float) i + 0.5f) / 16.0f, (float) y + ((float) j + 0.5f) / 16.0f) ? 1 : 0;
        return (float) hits / 256.0f;
    }

    // Per pixel within a fifth of full opacity, in total within 3 %.
    void expectShape (const juce::Image& image, const Shape& inside)
    {
        // The two sums catch what the tolerance per pixel lets through: a shape painted 0.15 too
        // faint everywhere passes each pixel but fails the total. The image must have a
        // transparent background, because only its alpha is read; colours need checks of their
        // own.
        double painted = 0.0, ideal = 0.0;
        int misses = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto expected = coverage (inside, x, y);
                const auto actual = image.getPixelAt (x, y).getFloatAlpha();
                painted += actual;
                ideal += expected;
                // misses is counted up only when the opacity is off, since && stops at the first
                // false part, so at most ten pixels are reported for a badly wrong shape.
                if (std::abs (actual - expected) > 0.2f && misses++ < 10)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") opacity " << actual << ", expected " << expected;
            }
        EXPECT_NEAR (painted, ideal, 0.03 * ideal);
    }

    float distanceToSegment (float px, float py, float ax, float ay, float bx, float by)
    {
        const auto dx = bx - ax, dy = by - ay;
        // The share of the way along the segment at which the point projects: 0 at a, 1 at b. The
        // two ends must differ, or this divides by zero. On the stroke from (6.6, 6.6) to (13.4,
        // 13.4), the point (10, 10) gives 0.5 and (6, 6) about -0.09, which lies before the start.
        const auto t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
        // The huge distance puts points beyond either end outside any stroke width, so the ideal
        // line stops square and gets no round caps.
        if (t < 0.0f || t > 1.0f)
            return 1.0e9f;   // butt ends
        // The cross product divided by the length is the distance at right angles to the line. For
        // the same stroke, (10, 11) gives 6.8 / 9.62, about 0.71, just outside a half width of
        // 0.65.
        return std::abs ((px - ax) * dy - (py - ay) * dx) / std::sqrt (dx * dx + dy * dy);
    }
}

TEST (SmallWidgetDrawingTests, CloseCrossSpansSixPointSixToThirteenPointFour)
{
    CloseButton close;
    close.setSize (20, 20);
    const auto image = paint (close);

    expectShape (image, [] (float x, float y)
    {
        // 0.65 is half the width of a stroke 1.3 wide; the two diagonals are joined by "or", so
        // their crossing is not counted twice.
        return distanceToSegment (x, y, 6.6f, 6.6f, 13.4f, 13.4f) <= 0.65f
            || distanceToSegment (x, y, 6.6f, 13.4f, 13.4f, 6.6f) <= 0.65f;
    });
    // expectShape has looked at opacity alone, so the colour is checked here, where the strokes
    // cross.
    EXPECT_TRUE (pixelIs (image, 10, 10, Palette::muted, 3));
}

TEST (SmallWidgetDrawingTests, CloseButtonRedUnderTheMouseAndPressed)
{
    struct Case { const char* name; juce::Button::ButtonState state; float redAlpha; };
    for (const auto& c : { Case { "under the mouse", juce::Button::buttonOver, 0.7f }, Case { "pressed", juce::Button::buttonDown, 0.9f } })
    {
        SCOPED_TRACE (c.name);
        CloseButton close;
        close.setSize (20, 20);
        close.setState (c.state);
        const auto image = paint (close, bg);

        // Beside the cross and in the top row the red must show at the opacity of the state, so it
        // reaches the button's edge; at the crossing the cross has turned white.
        EXPECT_TRUE (pixelIs (image, 3, 10, over ({ bg, Palette::red.withAlpha (c.redAlpha) })));
        EXPECT_TRUE (pixelIs (image, 10, 10, Palette::white, 4));
        EXPECT_TRUE (pixelIs (image, 10, 0, over ({ bg, Palette::red.withAlpha (c.redAlpha) })));
    }
}

TEST (SmallWidgetDrawingTests, GearTeethFromFourPointOneSixToSixPointFiveAroundAHole)
{
    GearButton gear;
    gear.setSize (18, 18);
    const auto image = paint (gear);

    // R = 6.5 around (9, 9): eight teeth of ±0.2356 rad from 12 o'clock on, ring 4.16, hole 1.82.
    expectShape (image, [] (float x, float y)
    {
        const auto dx = x - 9.0f, dy = y - 9.0f;
        const auto d = std::sqrt (dx * dx + dy * dy);
        // The hole counts as part of the shape here: it is painted in the background colour and
        // not left transparent, so its pixels are opaque. Its colour is checked further down.
        if (d <= 4.16f)
            return true;
        if (d > 6.5f)
            return false;
        const auto angle = std::atan2 (dx, -dy);   // clockwise from 12 o'clock
        const auto step = juce::MathConstants<float>::twoPi / 8.0f;
        // Takes off the nearest multiple of 45° and leaves the angle to the closest tooth's
        // middle. At 50° the rest is 5°, inside the tooth's half width of 13.5° (0.2356 rad); at
        // 20° it is 20°, so the point lies in a gap.
        const auto offset = angle - step * std::round (angle / step);
        return std::abs (offset) <= 0.2356194f;
    });

    // The hole in the background colour, the ring in the icon colour.
    const Shape hole = [] (float x, float y) { return juce::Point<float> (x, y).getDistanceFrom ({ 9.0f, 9.0f }) <= 1.82f; };
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
        {
            const auto share = coverage (hole, x, y);
            // Takes at least 254 of the 256 samples inside the hole; pixels on its rim mix both
            // colours and are passed over.
            if (share > 0.99f)
            {
                EXPECT_TRUE (pixelIs (image, x, y, Palette::background, 1));
            }
            const auto d = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ 9.0f, 9.0f });
            // A pixel's corner is at most 0.71 from its middle, so a margin of 0.75 on both sides
            // leaves only pixels that lie wholly within the ring, away from hole and teeth edges.
            if (d > 1.82f + 0.75f && d < 4.16f - 0.75f)
            {
                EXPECT_TRUE (pixelIs (image, x, y, Palette::muted, 1));
            }
        }
}

TEST (SmallWidgetDrawingTests, GearColourByState)
{
    struct Case { const char* name; juce::Button::ButtonState state; bool toggled; juce::Colour colour; };
    // A toggled gear keeps the text colour even under the mouse, so the toggle state must be
    // looked at before the hover brightening.
    const Case cases[] = {
        { "normal",             juce::Button::buttonNormal, false, Palette::muted },
        { "under the mouse",    juce::Button::buttonOver,   false, Palette::muted.brighter (0.3f) },
        { "pressed",            juce::Button::buttonDown,   false, Palette::text },
        { "toggled on",         juce::Button::buttonNormal, true,  Palette::text },
        { "toggled, the mouse", juce::Button::buttonOver,   true,  Palette::text },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GearButton gear;
        gear.setSize (18, 18);
        gear.setToggleState (c.toggled, juce::dontSendNotification);
        gear.setState (c.state);
        const auto image = paint (gear);
        EXPECT_TRUE (pixelIs (image, 12, 8, c.colour, 1));   // between the hole and the teeth
        EXPECT_TRUE (pixelIs (image, 8, 3, c.colour, 1));    // the tooth at 12 o'clock
    }
}

TEST (SmallWidgetDrawingTests, StatusDotsCentredAtFivePointFiveAndFourteenPointFive)
{
    StatusDots dots;
    dots.setSize (20, 14);
    // Before anyone sets them, both dots must have the colour for off.
    EXPECT_EQ (dots.consoleColour, Palette::off);
    EXPECT_EQ (dots.lv1Colour, Palette::off);
    // Two different colours, so that the checks at the end would notice the left and right dot
    // being swapped; expectShape can't, as it ignores colour.
    dots.consoleColour = Palette::green;
    dots.lv1Colour = Palette::amber;
    const auto image = paint (dots);

    expectShape (image, [] (float x, float y)
    {
        return juce::Point<float> (x, y).getDistanceFrom ({ 5.5f, 7.0f }) <= 3.0f
            || juce::Point<float> (x, y).getDistanceFrom ({ 14.5f, 7.0f }) <= 3.0f;
    });
    EXPECT_TRUE (pixelIs (image, 5, 6, Palette::green, 1));
    EXPECT_TRUE (pixelIs (image, 14, 6, Palette::amber, 1));
}

TEST (SmallWidgetDrawingTests, StatusDotsCallOnClickOnEveryRelease)
{
    StatusDots dots;
    dots.setSize (20, 14);
    // A made-up release handed straight to mouseUp, so neither a window nor a real mouse is
    // needed. The component stands in as both the event's target and its origin.
    const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    &dots, &dots, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    dots.mouseUp (release);   // no callback set: nothing happens

    int clicks = 0;
    dots.onClick = [&] { ++clicks; };
    // The same event twice, with the same time stamp, must count as two clicks: releases are not
    // merged or filtered.
    dots.mouseUp (release);
    dots.mouseUp (release);
    EXPECT_EQ (clicks, 2);
}
