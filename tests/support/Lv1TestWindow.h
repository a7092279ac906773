#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
    // A real top-level window of this process that shows an image as its whole client area, the
    // way LV1 shows its mixer: titled "eMotion LV1 ..." for the main window, anything else for a
    // second screen. Message thread.
    class Lv1TestWindow
    {
    public:
        Lv1TestWindow (const juce::String& title, const juce::Image& image, int x = 0, int y = 0);
        ~Lv1TestWindow();

        // Shows another image; returns once the window has painted it.
        void show (const juce::Image& image);
        void setOpen (bool open);

    private:
        struct View;
        std::unique_ptr<View> view;
    };
}
