#pragma once

#include "Lv1Screen.h"

#include <juce_core/juce_core.h>

#include <memory>

// A private Xvfb display (no window manager) on which the detection tests stack plain windows,
// so that screen-copied frames can be covered for real. Xlib stays inside the .cpp.
class DetectionDesktop
{
public:
    // Starts Xvfb on the first free display of [firstDisplay, lastDisplay].
    DetectionDesktop (int firstDisplay, int lastDisplay, int width, int height);
    ~DetectionDesktop();

    bool isReady() const;
    juce::String name() const;   // ":N"

    // A mapped top-level window, above every earlier one; 0 on failure.
    lv1screen::WindowHandle addWindow (int x, int y, int width, int height);
    void removeWindow (lv1screen::WindowHandle window);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
