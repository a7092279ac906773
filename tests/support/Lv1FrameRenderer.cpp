/*
 * Paints a mixer window described by an Lv1Look into an image and converts such images into raw
 * pixel frames. renderLv1Image works from back to front: top bar, left panel, then each strip with
 * its texts, optional clutter and fader, so later steps cover earlier ones. Positions are
 * fractions of the frame cut to whole pixels, and the public strip functions give the very numbers
 * used for drawing, so a caller can locate a strip. renderLv1Frame chains drawing and conversion,
 * while the last two functions fill in a look for one common case each. Nothing is kept between
 * calls.
 */
#include "Lv1FrameRenderer.h"

namespace testsupport
{
    namespace
    {
        const juce::Colour background (0xff1c1d21);
        const juce::Colour panel (0xff26272c);
        const juce::Colour strip (0xff34353b);      // too dark to pass for the grey highlight
        const juce::Colour grey (0xff9a9ba0);
        const juce::Colour lightText (0xffe6e6e6);
        const juce::Colour darkText (0xff101010);

        // A frame 1080 high with textScale 1 gives 17.28 pixels.
        float textHeight (const Lv1Look& look) { return (float) look.height * 0.016f * look.textScale; }

        juce::Font font (const Lv1Look& look)
        {
            return juce::Font (look.fontName, textHeight (look), juce::Font::plain);
        }

        int stripsLeft (const Lv1Look& look) { return (int) (look.width * 0.18); }
        int stripsTop (const Lv1Look& look)  { return (int) (look.height * 0.09); }

        // A knob, a mute and a solo button under the name, and two meters beside the fader. The
        // meters are thin enough that the grey of the strip still reads as one run across them.
        void drawClutter (juce::Graphics& g, const Lv1Look& look, int index, int x)
        {
            const int H = look.height, sw = stripWidth (look);
            const float th = textHeight (look);
            const float cx = (float) x + (float) sw * 0.5f, cy = (float) H * 0.25f, r = (float) sw * 0.28f;

            g.setColour (juce::Colour (0xff2a2b30));
            g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
            g.setColour (juce::Colour (0xff808188));
            g.drawEllipse (cx - r, cy - r, 2 * r, 2 * r, 1.5f);
            g.setColour (lightText);
            g.drawLine (cx, cy, cx + r * 0.6f, cy - r * 0.6f, 2.0f);

            const int bw = (int) (sw * 0.38), bh = (int) (th * 1.4f), by = (int) (H * 0.31);
            // The buttons sit on either side of the strip's middle. With sw 86, bw is 32: M covers
            // x + 9 to x + 40 and S starts at x + 45, leaving 4 pixels between them.
            const int left = x + sw / 2 - bw - 2, right = x + sw / 2 + 2;
            g.setFont (juce::Font (look.fontName, th * 0.8f, juce::Font::bold));
            g.setColour (juce::Colour (0xff45464c));
            g.fillRect (left, by, bw, bh);
            g.setColour (lightText);
            g.drawText ("M", left, by, bw, bh, juce::Justification::centred, false);
            g.setColour (juce::Colour (0xffc8c050));
            g.fillRect (right, by, bw, bh);
            g.setColour (darkText);
            g.drawText ("S", right, by, bw, bh, juce::Justification::centred, false);
            // Restores the normal font after the smaller bold one, because renderLv1Image draws
            // the strip's number after this call with whatever font is set.
            g.setFont (font (look));

            // The meters scale with the frame, 3 pixels wide at 1920, but stay at least 2 so that
            // they remain visible in small frames.
            const int mw = std::max (2, look.width / 640);
            const int mTop = (int) (H * 0.45), span = (int) (H * 0.43);
            // The seed depends only on the strip and the phase, so a look draws the same levels
            // each time, and a new meterPhase gives other levels with all else unchanged.
            juce::Random random (index * 7919 + look.meterPhase * 104729 + 1);

            for (int m = 0; m < 2; ++m)
            {
                const int mx = x + (int) (sw * 0.72) + m * 2 * mw;
                const int level = random.nextInt (span);
                g.setColour (juce::Colour (0xff18191c));
                g.fillRect (mx, mTop, mw, span);
                g.setColour (juce::Colour (0xff20c040));
                g.fillRect (mx, mTop + span - level, mw, level);
                g.setColour (juce::Colour (0xffe0c020));
                // Yellow goes over the top of the green bar. With a span of 464 it is 46 pixels
                // high; a level of 20 is shorter than that and turns yellow as a whole.
                g.fillRect (mx, mTop + span - level, mw, std::min (level, span / 10));
            }
        }
    }

    // At a width of 1920 a strip is 86 wide and, with the gap of 3, they repeat every 89 pixels:
    // strip 0 starts at 345, strip 1 at 434, and 15 fit. The three functions must agree on that
    // gap, which also keeps the divisor in stripCount above zero.
    int stripWidth (const Lv1Look& look) { return (int) (look.width * 0.045); }
    int stripLeft (const Lv1Look& look, int index) { return stripsLeft (look) + index * (stripWidth (look) + 3); }
    int stripCount (const Lv1Look& look) { return (int) (look.width * 0.7) / (stripWidth (look) + 3); }

    juce::Image renderLv1Image (const Lv1Look& look)
    {
        const int W = look.width, H = look.height;
        juce::Image image (juce::Image::ARGB, W, H, true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.setFont (font (look));
        // Rounded up, so that boxes measured in whole pixels are not lower than the text.
        const int th = (int) std::ceil (textHeight (look));

        // Top bar with the channel box at its left end.
        const int boxW = (int) (W * 0.1), boxH = std::min ((int) (H * 0.07), (int) (W * 0.036));
        g.setColour (panel);
        g.fillRect (0, 0, W, boxH + 4);
        g.setColour (look.boxDarkOnLight ? juce::Colour (0xffd8d8d8) : juce::Colour (0xff303138));
        g.fillRect (0, 0, boxW - 2, boxH - 2);

        // With an empty name the box itself is still there, only blank.
        if (look.boxName.isNotEmpty())
        {
            g.setColour (look.boxDarkOnLight ? darkText : lightText);
            g.drawText (look.boxName, th / 2, 0, boxW - th, boxH - 2, juce::Justification::centredLeft, false);
        }

        g.setColour (lightText.withAlpha (0.8f));
        g.drawText ("SHOW 1   SCENE 3", (int) (W * 0.4), 0, (int) (W * 0.2), boxH, juce::Justification::centred, false);

        // Left panel with the Channel view line at its foot.
        g.setColour (panel);
        g.fillRect (0, stripsTop (look), stripsLeft (look) - 8, H - stripsTop (look));

        if (look.channelViewLine.isNotEmpty())
        {
            g.setColour (lightText);
            const int y = (int) (H * 0.93);
            g.drawText (look.channelViewLine, th / 2, y, (int) (W * 0.16) - th, H - y, juce::Justification::centredLeft, false);
        }

        // Channel strips: a name near the top, a fader, a number at the foot.
        const int top = stripsTop (look), sw = stripWidth (look);

        for (int i = 0; i < stripCount (look); ++i)
        {
            // An index of -1, or one beyond the last strip, matches nothing, so no strip is
            // highlighted. If the index is in alsoGrey as well, the highlight decides the colour
            // and texts.
            const bool isHighlighted = i == look.highlighted;
            const bool isGrey = isHighlighted || std::find (look.alsoGrey.begin(), look.alsoGrey.end(), i) != look.alsoGrey.end();
            const int x = stripLeft (look, i);

            g.setColour (isHighlighted ? look.columnGrey : (isGrey ? grey : strip));
            g.fillRect (x, top, sw, H - top);

            auto ink = isGrey ? (isHighlighted && look.columnTextLight ? lightText : darkText) : lightText;
            // Ordinary strips count from 1, so index 3 reads "Ch 4" with "4" at the foot. Strips
            // that are merely grey stay without text, which leaves the highlighted one as the only
            // grey strip that can carry a name.
            const auto name = isHighlighted ? look.columnName : (isGrey ? juce::String() : "Ch " + juce::String (i + 1));
            const auto number = isHighlighted ? look.columnNumber : (isGrey ? juce::String() : juce::String (i + 1));
            const int nameY = (int) (H * 0.14);

            if (isHighlighted && look.namePlate != Lv1Look::Plate::none)
            {
                const bool dark = look.namePlate == Lv1Look::Plate::darker;
                // For a strip 86 wide the lighter plate is set in by 8 on each side, so grey stays
                // visible around it; the darker plate cuts the grey right across.
                const int inset = dark ? 0 : std::max (2, sw / 10);
                g.setColour (dark ? juce::Colour (0xff2c2d33) : juce::Colour (0xffdcdcdc));
                // The plate reaches a little above and below the name's box. With th 18 it is 45
                // high and starts 4 above a text box of 36.
                g.fillRect (x + inset, nameY - th / 4, sw - 2 * inset, th * 2 + th / 2);
                // The plate overrides columnTextLight for the name, since the text now lies on the
                // plate and not on the grey.
                ink = dark ? lightText : darkText;
            }

            g.setColour (ink);
            g.drawText (name, x, nameY, sw, th * 2, juce::Justification::centred, false);

            if (look.clutter)
                drawClutter (g, look, i, x);

            // Fader track and cap, away from the texts.
            g.setColour (isGrey ? juce::Colour (0xff6a6b70) : juce::Colour (0xff55565c));
            g.fillRect (x + sw / 2 - 1, (int) (H * 0.45), 3, (int) (H * 0.38));
            g.fillRect (x + sw / 4, (int) (H * 0.6), sw / 2, (int) (H * 0.02));

            // ink may have been changed for the name plate, which does not reach the foot of the
            // strip. The number therefore picks its colour again from columnTextLight.
            g.setColour (isHighlighted ? (look.columnTextLight ? lightText : darkText) : ink);
            g.drawText (number, x, (int) (H * 0.93), sw, th * 2, juce::Justification::centred, false);
        }

        return image;
    }

    lv1screen::Frame frameFromImage (const juce::Image& source)
    {
        // Images in another pixel format are converted first, so one reading loop does for every
        // source.
        const auto image = source.convertedToFormat (juce::Image::ARGB);
        lv1screen::Frame frame;
        frame.width = image.getWidth();
        frame.height = image.getHeight();
        frame.pixels.resize ((size_t) frame.width * (size_t) frame.height * 4);

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                // Rows follow each other without padding. In a frame 1920 wide, the pixel at x 2,
                // y 1 starts at byte (1920 + 2) * 4 = 7688. The casts make the sum in size_t, so
                // large frames do not overflow an int.
                auto* p = frame.pixels.data() + ((size_t) y * (size_t) frame.width + (size_t) x) * 4;
                p[0] = c.getBlue();
                p[1] = c.getGreen();
                p[2] = c.getRed();
                // Alpha is written as opaque whatever the source had.
                p[3] = 255;
            }

        return frame;
    }

    lv1screen::Frame renderLv1Frame (const Lv1Look& look)
    {
        return frameFromImage (renderLv1Image (look));
    }

    juce::Image renderLv1WithBoxName (const juce::String& name)
    {
        Lv1Look look;
        look.width = 1280;
        look.height = 720;
        look.fontName = "Liberation Sans";
        // Makes up for the lower frame: 720 * 0.016 * 1.6 * 800 / 720 is 20.48 pixels, the same
        // text height renderLv1Selecting gets at 800 with a scale of 1.6.
        look.textScale = 1.6f * 800.0f / 720.0f;
        look.boxName = name;
        return renderLv1Image (look);
    }

    juce::Image renderLv1Selecting (int channel, const juce::String& name)
    {
        Lv1Look look;
        look.width = 1280;
        look.height = 800;
        look.textScale = 1.6f;
        // Only this line names the channel: the box stays blank and no strip is highlighted.
        // Channel 7 named Vox reads "Channel 7: Vox".
        look.channelViewLine = "Channel " + juce::String (channel) + ": " + name;
        return renderLv1Image (look);
    }
}
