#include "MainComponent.h"
#include "Language.h"

#include <cmath>

// Dragging the window, the channel menu, the wheel and the arrow keys. The window has no title
// bar: a press on the component's own surface that moves 4 px or more drags it. Presses on child
// widgets never get here, except on the title label and the gain readout, which let clicks through.

namespace
{
    constexpr int dragThreshold = 4;
    constexpr int titleRowHeight = 34;
}

void MainComponent::mouseDown (const juce::MouseEvent& event)
{
    pressPosition = event.getPosition();
    isDraggingWindow = false;

    if (! settingsOpen && channelArea.contains (pressPosition))
    {
        pressedOnChannelArea = true;
    }
    else
    {
        pressedOnChannelArea = false;

        // With the page open only the title row moves the window.
        if (settingsOpen && pressPosition.y >= titleRowHeight)
        {
            canDragWindow = false;
            return;
        }
    }

    canDragWindow = true;
    windowDragger.startDraggingComponent (getTopLevelComponent(), event);
}

void MainComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! canDragWindow)
        return;

    if (! isDraggingWindow)
    {
        const auto d = event.getPosition() - pressPosition;
        if ((int) std::hypot ((double) d.x, (double) d.y) < dragThreshold)
            return;

        isDraggingWindow = true;
    }

    windowDragger.dragComponent (getTopLevelComponent(), event, nullptr);
}

void MainComponent::mouseUp (const juce::MouseEvent&)
{
    if (pressedOnChannelArea && ! isDraggingWindow)
        showChannelMenu();

    isDraggingWindow = false;
    pressedOnChannelArea = false;
}

void MainComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (settingsOpen || ! channelArea.contains (event.getPosition()) || wheel.deltaY == 0.0f)
        return;

    // Turned toward the user: the next channel.
    selectChannel (wheel.deltaY < 0.0f ? selectedChannel + 1 : selectedChannel - 1);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (settingsOpen)
        return false;

    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
    {
        selectChannel (selectedChannel - 1);
        return true;
    }
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        selectChannel (selectedChannel + 1);
        return true;
    }
    return false;
}

//==============================================================================
juce::PopupMenu MainComponent::makeChannelMenu() const
{
    // Columns of 16 channels under two headers of 8 each.
    juce::PopupMenu menu;
    const int count = highestChannel();

    for (int i = 1; i <= count; ++i)
    {
        if ((i - 1) % 8 == 0)
        {
            if (i > 1 && (i - 1) % 16 == 0 && menu.getNumItems() > 0)
                menu.addColumnBreak();
            menu.addSectionHeader (tr ("Canales ", "Channels ") + juce::String (i) + "-" + juce::String (i + 7));
        }

        const auto name = getChannelDisplayName (i);
        menu.addItem (i, juce::String (i).paddedLeft ('0', 2) + "   " + (name.isNotEmpty() ? name : "-"),
                      true, i == selectedChannel);
    }

    return menu;
}

void MainComponent::showChannelMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (localAreaToGlobal (channelArea))
                             .withMinimumWidth (140);

    // The menu may outlive the component: the choice then goes nowhere.
    makeChannelMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
    {
        if (safe != nullptr)
            safe->channelMenuItemChosen (result);
    });
}

void MainComponent::channelMenuItemChosen (int result)
{
    if (result > 0)
        selectChannel (result);
}
