// Writes a drawn LV1-like picture to try the "--lv1-test" diagnostic on:
//   tembra_make_sample_frame lv1.png
// 1280 x 720, the channel box reading "Snare"; with the names "Kick, Snare,,Vox 2" the reading
// gives channel 2.
#include "support/Lv1FrameRenderer.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tembra_make_sample_frame PICTURE.png\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    testsupport::Lv1Look look;
    look.width = 1280;
    look.height = 720;
    look.fontName = "Liberation Sans";
    look.textScale = 1.1f;
    look.boxName = "Snare";

    // Relative to the working folder, like the program's own paths.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (testsupport::renderLv1Image (look), out))
    {
        std::fprintf (stderr, "tembra_make_sample_frame: could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
