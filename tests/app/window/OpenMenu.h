#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pop-up menu or list that is open, if any: JUCE names its windows "menu".
inline juce::Component* openMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// Whether a click at a point would choose the menu's entry there. JUCE highlights the entry under
// the pointer as it handles the pointer's move, and lets a release choose only once the menu has
// been open 250 ms; openedAt is when the test first saw the menu (it was made before that).
inline bool menuTakesClickAt (juce::Point<int> screenPoint, juce::uint32 openedAt)
{
    return juce::Time::getMillisecondCounter() > openedAt + 260
        && juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == screenPoint;
}
