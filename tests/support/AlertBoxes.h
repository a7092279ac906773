#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
    // The asynchronous alert box the window has open (the first modal component), or null.
    inline juce::AlertWindow* openAlertBox()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    // A box's message: its accessible description is its title, ". " and the message.
    inline juce::String alertMessageOf (juce::AlertWindow& box)
    {
        return box.getDescription().substring (box.getName().length() + 2);
    }

    // The texts of its buttons, first to last.
    inline juce::StringArray alertButtonsOf (juce::AlertWindow& box)
    {
        juce::StringArray texts;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());
        return texts;
    }
}
