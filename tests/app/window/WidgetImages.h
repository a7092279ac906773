#pragma once

// Painting single widgets into images and reading their pixels, for the drawing tests and the
// gallery. Message thread.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"

#include <cstdlib>
#include <initializer_list>

namespace widgetimages
{
    // The component at its own size over a background (transparent when none), drawn the way
    // its window would draw it.
    inline juce::Image paint (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1), true);
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
        return image;
    }

    // Colours laid one over the other, bottom first, as the renderer blends them.
    inline juce::Colour over (std::initializer_list<juce::Colour> layers)
    {
        juce::Colour result = juce::Colours::transparentBlack;
        for (auto c : layers)
            result = result.overlaidWith (c);
        return result;
    }

    // Equal within a few levels of rounding per channel (alpha included).
    inline testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
        if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
            && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "pixel " << actual.toDisplayString (true)
                                           << ", expected " << expected.toDisplayString (true);
    }

    inline testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
    {
        auto result = near (image.getPixelAt (x, y), expected, tolerance);
        if (! result)
            result << " at (" << x << ", " << y << ")";
        return result;
    }

    // The window a pop-up list or alert box put on the desktop, while it is open.
    inline juce::Component* modalWindow()
    {
        return juce::ModalComponentManager::getInstance()->getModalComponent (0);
    }

    // Closes every open list and alert box and waits until they are deleted, so none outlives
    // the test (or the process's last message).
    inline void closeModalWindows()
    {
        juce::Array<juce::Component::SafePointer<juce::Component>> open;
        for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
            open.add (juce::ModalComponentManager::getInstance()->getModalComponent (i));

        juce::PopupMenu::dismissAllActiveMenus();
        while (auto* c = modalWindow())
            c->exitModalState (0);

        testsupport::pumpUntil ([&]
        {
            for (auto& c : open)
                if (c != nullptr)
                    return false;
            return true;
        }, 3000);
    }
}
