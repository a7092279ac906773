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
