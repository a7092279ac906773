/*
 * Computes widget bounds from the window size and paints around the widgets, with settingsOpen
 * choosing between the strip face and the settings face. resized cuts the window into areas and
 * keeps some of them (channelArea, settingsStatusArea, tabBarArea) for paint, which draws text
 * there that is not a child component. On the settings face it hands over to layoutSettings, which
 * builds the page of currentTab and records the cards SettingsContent::paint draws.
 * updatePageVisibility reads the same flags, so a change to settingsOpen, currentTab,
 * useSecondConsole or the routed console's type needs both a new layout and a visibility pass.
 */
#include "MainComponent.h"
#include "Language.h"

#include <cmath>

// Where every widget goes in both faces, what the component paints, and page switching. The
// layout works on copies of rectangles, one line per widget, so it reads against the tables of
// bounds line by line.

namespace
{
    // Shared by resized and paint: the divider is painted at this y, and the area below it starts
    // one pixel further down, at 35.
    constexpr int titleRowHeight = 34;

    // Removing n from a side takes at most what is left and never a negative amount.
    juce::Rectangle<int> takeLeft (juce::Rectangle<int>& r, int n)   { return r.removeFromLeft (juce::jmax (0, n)); }
    juce::Rectangle<int> takeRight (juce::Rectangle<int>& r, int n)  { return r.removeFromRight (juce::jmax (0, n)); }
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int n)    { return r.removeFromTop (juce::jmax (0, n)); }
    juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int n) { return r.removeFromBottom (juce::jmax (0, n)); }

    // A w x h widget centred horizontally in its slot and vertically in the title row.
    juce::Rectangle<int> centredInSlot (juce::Rectangle<int> slot, int w, int h, int rowHeight)
    {
        // In a 22 px slot at x 272, a 20 x 20 button in a 34 px row lands at x 273, y 7. A widget
        // larger than its slot gets a negative offset and spills over both sides; it is not
        // shrunk.
        return { slot.getX() + (slot.getWidth() - w) / 2, (rowHeight - h) / 2, w, h };
    }

    juce::Font styledFont (const char* style, float height)
    {
        return juce::Font (height).withTypefaceStyle (style);
    }

    // The height a label takes to show all of its text at a width: the lines as it draws them
    // (wrapped at that width, every line break kept), and its border.
    int heightOfText (const juce::Label& label, int width)
    {
        // The text wraps inside the label's border, so the border comes off the width before
        // measuring and goes back on the height afterwards. Font and text are read as they stand:
        // after a change to either, the height must be asked for again.
        const auto border = label.getBorderSize();
        juce::GlyphArrangement lines;
        lines.addJustifiedText (label.getFont(), label.getText(), 0.0f, 0.0f,
                                (float) juce::jmax (width - border.getLeftAndRight(), 0), label.getJustificationType());
        // Measures from the first glyph to the last (-1), whitespace included, and rounds up,
        // since a height short by a fraction of a pixel could clip the last line.
        return (int) std::ceil (lines.getBoundingBox (0, -1, true).getHeight()) + border.getTopAndBottom();
    }

    // Widgets stacked from the top of a card's inner area.
    struct Stack
    {
        // What is still free; each row or gap shrinks it from the top. Once it is used up, further
        // rows come back with zero height, so the content height given to a card has to equal the
        // sum of its rows and gaps.
        juce::Rectangle<int> area;

        juce::Rectangle<int> row (int n) { return takeTop (area, n); }
        void gap (int n)                 { takeTop (area, n); }
    };
}

//==============================================================================
MainComponent::SettingsContent::SettingsContent (MainComponent& ownerToUse)
    : owner (ownerToUse)
{
}

// Draws what layoutSettings recorded and measures nothing itself. A card and its title share an
// index, and cards and labels are both in the page's own coordinates, which is why the dots can be
// placed from the labels' bounds.
void MainComponent::SettingsContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setFont (styledFont ("Bold", 13.0f));
    for (int i = 0; i < cards.size(); ++i)
    {
        const auto card = cards.getReference (i).toFloat();
        g.setColour (Palette::card);
        g.fillRoundedRectangle (card, 4.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (card.reduced (0.5f), 4.0f, 1.0f);

        if (i < titles.size())
        {
            const auto& r = cards.getReference (i);
            g.setColour (Palette::text);
            // The 38 px title strip and the 14 px insets match those beginSettingsSection leaves
            // around the content; change them together.
            g.drawText (titles[i], r.getX() + 14, r.getY(), r.getWidth() - 28, 38,
                        juce::Justification::centredLeft, true);
        }
    }

    // Only tab 0 lays out the status labels. On the other tabs they keep older bounds, and dots
    // drawn from those would land on unrelated cards.
    if (owner.currentTab != 0)
        return;

    // The console states as dots left of their status lines.
    const std::pair<const juce::Label*, juce::Colour> lines[] = {
        { &owner.consoleStatusLabel, owner.consoleStatusColour },
        { &owner.console2StatusLabel, owner.console2StatusColour } };

    for (const auto& [label, colour] : lines)
    {
        if (! label->isVisible())
            continue;

        // Centred 9 px left of the label with a radius of 3.5, the dot covers 12.5 to 5.5 px left
        // of it, within the 16 px layoutSettings trims from the row.
        const float cx = (float) (label->getX() - 9);
        const float cy = (float) (label->getY() + label->getHeight() / 2);
        g.setColour (colour);
        g.fillEllipse (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
    }
}

void MainComponent::SettingsContent::resized()
{
    // Serves a size change that comes from outside; the one layoutSettings makes itself stops at
    // its guard.
    owner.layoutSettings();
}

//==============================================================================
void MainComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const int rowHeight = juce::jmin (H, titleRowHeight);

    // Title row: close, gear and dots from the right, 22 px slots; the rest is the title area.
    auto titleArea = juce::Rectangle<int> (0, 0, W, rowHeight).withTrimmedLeft (6).withTrimmedRight (6);
    // Slots come off the right in this order. With W = 300 the close button's slot is x 272-294,
    // the gear's 250-272 and the dots' 228-250; after the last 2 px, titleArea keeps x 6-226.
    closeButton.setBounds (centredInSlot (takeRight (titleArea, 22), 20, 20, rowHeight));
    gearButton.setBounds (centredInSlot (takeRight (titleArea, 22), 18, 18, rowHeight));
    statusDots.setBounds (centredInSlot (takeRight (titleArea, 22), 20, 14, rowHeight));
    takeRight (titleArea, 2);

    // Everything under the divider pixel.
    auto below = juce::Rectangle<int> (0, rowHeight + 1, W, juce::jmax (0, H - rowHeight - 1));

    if (settingsOpen)
    {
        titleLabel.setBounds (10, 0, juce::jmax (0, titleArea.getWidth() - 4), rowHeight);
        // Each face empties the areas of the other, so that updateStatusDots does not repaint
        // where the hidden face had its lines.
        channelArea = {};

        settingsStatusArea = takeTop (below, 22);
        tabBarArea = takeTop (below, 32);

        auto bar = tabBarArea.withTrimmedLeft (6).withWidth (juce::jmax (0, W - 12));
        // The division can leave up to 3 px unused at the right: W = 301 gives 289 / 4 = 72 and 1
        // px over.
        const int tabWidth = juce::jmax (0, W - 12) / 4;
        for (auto* tab : tabButtons)
            tab->setBounds (takeLeft (bar, tabWidth).withHeight (tabBarArea.getHeight()));

        // The 10 px left free at the bottom equal the radius of the window's corners, which the
        // page's square background would otherwise cover.
        settingsViewport.setBounds (1, tabBarArea.getBottom(), juce::jmax (0, W - 2),
                                    juce::jmax (0, below.getHeight() - 10));
        // Has to follow setBounds: the page's width is taken from the viewport's, and a viewport
        // does not resize its content by itself.
        layoutSettings();
        return;
    }

    channelArea = { 8, 4, juce::jmax (0, titleArea.getWidth() - 2), juce::jmax (0, rowHeight - 8) };
    settingsStatusArea = {};
    tabBarArea = {};

    auto body = below.reduced (9, 7);
    const int bw = body.getWidth();

    auto buttons = takeBottom (body, 28);
    // With bw = 282 both buttons get 138 px, with 6 px between them.
    phaseButton.setBounds (takeLeft (buttons, juce::jmin (bw, bw / 2 - 3)));
    takeLeft (buttons, 6);
    phantomButton.setBounds (buttons);

    takeBottom (body, 6);
    const int rh = body.getHeight();
    // The knob is a square held by the free height and by half the width plus 6 px, so the readout
    // keeps the rest: with bw = 282 it is never wider than 147 px.
    const int k = juce::jmax (0, juce::jmin (rh, bw / 2 + 6));
    gainSlider.setBounds (body.getX(), body.getY() + (rh - k) / 2, k, k);

    auto readout = body.withTrimmedLeft (k);
    takeLeft (readout, 8);
    // Centred on the knob's height, then raised 2 px. paint hangs the "GAIN" and "dB" captions on
    // these bounds, so they move with the label.
    gainLabel.setBounds (readout.getX(), body.getY() - 2 + (rh - 24) / 2, readout.getWidth(), 24);
}

//==============================================================================
void MainComponent::layoutRowHalves (juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
{
    // A 248 px row gives 120, a gap of 8 and 120; an odd width leaves its spare pixel to the right
    // widget.
    const int w = row.getWidth();
    left.setBounds (takeLeft (row, juce::jmin (w, w / 2 - 4)));
    takeLeft (row, juce::jmin (row.getWidth(), 8));
    right.setBounds (row);
}

void MainComponent::layoutRowRightFixed (juce::Rectangle<int> row, juce::Component& left,
                                         juce::Component& right, int rightWidth)
{
    // The right widget is cut first, so it keeps its width while the left one absorbs any
    // shortage: 248 px with rightWidth 96 leaves 144 for the left.
    right.setBounds (takeRight (row, juce::jmin (row.getWidth(), rightWidth)));
    takeRight (row, juce::jmin (row.getWidth(), 8));
    left.setBounds (row);
}

bool MainComponent::routingConsoleIsXAir() const
{
    // The clamp keeps the index within the two consoles whatever routingConsole holds. Layout and
    // visibility both ask here, so they agree on which form of tab 2 is up.
    return consoles[(size_t) juce::jlimit (0, 1, routingConsole)].isXAir;
}

// Lays out the current tab only; widgets of the other tabs keep their last bounds and rely on
// updatePageVisibility to hide them. Card heights are written out as numbers, so a row added to a
// card also means raising the height passed to beginSettingsSection.
void MainComponent::layoutSettings()
{
    // Sizing the page below calls back here through its resized.
    static bool laying = false;
    if (laying)
        return;
    const juce::ScopedValueSetter<bool> guard (laying, true);

    // The scroll bar's width is set aside even when no bar shows, so the text does not rewrap when
    // one appears. A 298 px view with an 8 px bar gives P = 290, cards of 266 px and 238 px for
    // content. Below 220 the page stops narrowing.
    const int P = juce::jmax (settingsViewport.getWidth() - settingsViewport.getScrollBarThickness(), 220);
    int y = 12;
    auto& cards = settingsContent.cards;
    auto& titles = settingsContent.titles;
    cards.clearQuick();
    titles.clearQuick();

    auto beginSettingsSection = [&] (const juce::String& title, int contentHeight)
    {
        // The extra 52 px are 38 for the title and 14 under the content. A first card with 138 px
        // of content runs from y 12 to 202, and the next starts at 214.
        const juce::Rectangle<int> card (12, y, P - 24, contentHeight + 52);
        cards.add (card);
        titles.add (title);
        y += contentHeight + 52 + 12;
        return Stack { { card.getX() + 14, card.getY() + 38, card.getWidth() - 28, contentHeight } };
    };

    switch (currentTab)
    {
        case 0:
        {
            // 138 = 24 + 30 + 30 + 30 for the rows, and three gaps of 8.
            auto s = beginSettingsSection (tr ("Consola", "Console"), 138);
            consoleStatusLabel.setBounds (s.row (24).withTrimmedLeft (16));
            s.gap (8);
            layoutRowRightFixed (s.row (30), consoleCombo, searchButton, 96);
            s.gap (8);
            layoutRowRightFixed (s.row (30), ipEditor, connectButton, 96);
            s.gap (8);
            autoConnectSwitch.setBounds (s.row (30));

            // Switched off, the card holds its switch alone; switched on, it adds 108 px: three
            // gaps of 8 and rows of 24, 30 and 30.
            s = beginSettingsSection (tr ("Segunda consola", "Second console"), useSecondConsole ? 138 : 30);
            secondConsoleSwitch.setBounds (s.row (30));
            if (useSecondConsole)
            {
                s.gap (8);
                console2StatusLabel.setBounds (s.row (24).withTrimmedLeft (16));
                s.gap (8);
                console2Combo.setBounds (s.row (30));
                s.gap (8);
                layoutRowRightFixed (s.row (30), ip2Editor, connect2Button, 96);
            }

            s = beginSettingsSection (tr ("Ventana", "Window"), 68);
            alwaysOnTopSwitch.setBounds (s.row (30));
            s.gap (8);
            layoutRowRightFixed (s.row (30), languageLabel, languageCombo, 140);

            s = beginSettingsSection (tr ("Ayuda", "Help"), 30);
            layoutRowHalves (s.row (30), manualButton, supportButton);
            break;
        }

        case 1:
        {
            auto s = beginSettingsSection (tr ("Nombres propios", "Custom names"), 174);
            customNamesNote.setBounds (s.row (34));
            s.gap (8);
            nameChannelCombo.setBounds (s.row (30));
            s.gap (8);
            layoutRowRightFixed (s.row (30), nameEditor, saveNameButton, 96);
            s.gap (8);
            layoutRowHalves (s.row (30), useLv1NameButton, clearNamesButton);
            s.gap (8);
            namesStatusLabel.setBounds (s.row (18));

            s = beginSettingsSection (tr ("Presets de nombres", "Name presets"), 132);
            layoutRowRightFixed (s.row (30), presetNameEditor, savePresetButton, 96);
            s.gap (8);
            presetCombo.setBounds (s.row (30));
            s.gap (8);
            layoutRowHalves (s.row (30), loadPresetButton, deletePresetButton);
            s.gap (8);
            presetsStatusLabel.setBounds (s.row (18));
            break;
        }

        case 2:
        {
            if (routingConsoleIsXAir())
            {
                const int n = xAirChannelLabels.size();
                const auto& model = consoles[(size_t) juce::jlimit (0, 1, routingConsole)].model;
                // 56 is the note and its gap (48 + 8); the second console adds 38 for the combo
                // and its gap. Sixteen channels with one console need 16 * 26 + 56 = 472.
                auto s = beginSettingsSection (tr ("Preamps de la ", "Preamps of the ") + model,
                                               n * 26 + (useSecondConsole ? 94 : 56));
                if (useSecondConsole)
                {
                    routingConsoleCombo.setBounds (s.row (30));
                    s.gap (8);
                }
                xAirNote.setBounds (s.row (48));
                s.gap (8);
                for (int i = 0; i < n; ++i)
                {
                    auto row = s.row (26);
                    // The channel label is cut from the left and the phantom label from the right;
                    // the input label takes what remains, so it has to be placed last.
                    const auto left = takeLeft (row, 34);
                    xAirChannelLabels[i]->setBounds (left);
                    if (auto* phantom = xAirPhantomLabels[i])
                        phantom->setBounds (takeRight (row, 130));
                    if (auto* input = xAirInputLabels[i])
                        input->setBounds (row);
                }
                break;
            }

            // The status row is 64 px, taller when its warnings (up to one a block) need more,
            // so that every one reads whole; the card grows with it. Its width is the card's
            // (P - 24) less the card's 28 px of insets.
            const int statusHeight = juce::jmax (64, heightOfText (routingStatusLabel, P - 24 - 28));
            // 272 = 48 + 8 for the note, 4 * 30 + 3 * 8 for the blocks, 8 and a status row of 64,
            // which is swapped for the measured height: a status of 90 px gives 298. That height
            // is only measured here, so longer warnings need another layout.
            auto s = beginSettingsSection (tr ("Ruteo de preamps", "Preamp routing"),
                                           (useSecondConsole ? 310 : 272) - 64 + statusHeight);
            if (useSecondConsole)
            {
                routingConsoleCombo.setBounds (s.row (30));
                s.gap (8);
            }
            routingNote.setBounds (s.row (48));
            s.gap (8);
            for (int i = 0; i < 4; ++i)
            {
                if (i > 0)
                    s.gap (8);
                auto row = s.row (30);
                auto left = takeLeft (row, 108);
                if (auto* label = blockLabels[i])
                    label->setBounds (left);
                if (auto* combo = blockCombos[i])
                    combo->setBounds (row);
            }
            s.gap (8);
            routingStatusLabel.setBounds (s.row (statusHeight));

            // 1020 = 52 + 8 + 32 * 30, room for exactly 32 rows of 26 + 4. Rows past that would
            // get no height, so a longer list needs a larger number.
            s = beginSettingsSection (tr ("Preamp por canal (User Out)", "Preamp per channel (User Out)"), 1020);
            userOutNote.setBounds (s.row (52));
            s.gap (8);
            for (int i = 0; i < juce::jmax (userOutLabels.size(), userOutCombos.size()); ++i)
            {
                auto row = s.row (26);
                s.gap (4);
                auto left = takeLeft (row, 34);
                takeLeft (row, 8);
                if (auto* label = userOutLabels[i])
                    label->setBounds (left);
                if (auto* combo = userOutCombos[i])
                    combo->setBounds (row);
            }
            break;
        }

        case 3:
        {
            // 186 = 48 + 8 + 30 + 8 + 36 + 18 + 8 + 30; the session line follows the status line
            // without a gap.
            auto s = beginSettingsSection (tr ("Seguimiento de LV1", "LV1 follow"), 186);
            lv1Note.setBounds (s.row (48));
            s.gap (8);
            lv1FollowSwitch.setBounds (s.row (30));
            s.gap (8);
            lv1StatusLabel.setBounds (s.row (36));
            lv1SessionLabel.setBounds (s.row (18));
            s.gap (8);
            layoutRowHalves (s.row (30), diagnosticsButton, saveCaptureButton);
            break;
        }

        default:
            break;
    }

    // y already stands 12 px under the last card, which becomes the bottom margin. A short page is
    // stretched to the view so that its background fills it.
    settingsContent.setSize (P, juce::jmax (y, settingsViewport.getHeight()));
    // The cards are painted, not components, and setSize repaints nothing when the size stays the
    // same, as it can when only the titles or card heights changed.
    settingsContent.repaint();
}

//==============================================================================
void MainComponent::updatePageVisibility()
{
    // Each settings widget must be listed here under the condition that lays it out in
    // layoutSettings; one shown without being laid out would sit at its old bounds.
    settingsViewport.setVisible (settingsOpen);
    titleLabel.setVisible (settingsOpen);
    for (auto* tab : tabButtons)
        tab->setVisible (settingsOpen);
    gearButton.setToggleState (settingsOpen, juce::dontSendNotification);

    const bool xAir = routingConsoleIsXAir();
    auto show = [this] (int tab, bool condition, std::initializer_list<juce::Component*> widgets)
    {
        const bool visible = settingsOpen && currentTab == tab && condition;
        for (auto* w : widgets)
            w->setVisible (visible);
    };
    // Generic because these arrays hold pointers to their own widget types, which cannot be passed
    // as a list of Component pointers.
    auto showAll = [this] (int tab, bool condition, auto& array)
    {
        const bool visible = settingsOpen && currentTab == tab && condition;
        for (auto* w : array)
            w->setVisible (visible);
    };

    show (0, true, { &consoleStatusLabel, &consoleCombo, &searchButton, &ipEditor, &connectButton,
                     &autoConnectSwitch, &alwaysOnTopSwitch, &languageLabel, &languageCombo,
                     &secondConsoleSwitch, &manualButton, &supportButton });
    show (0, useSecondConsole, { &console2StatusLabel, &console2Combo, &ip2Editor, &connect2Button });

    show (1, true, { &customNamesNote, &nameChannelCombo, &nameEditor, &saveNameButton, &useLv1NameButton,
                     &clearNamesButton, &namesStatusLabel, &presetNameEditor, &savePresetButton,
                     &presetCombo, &loadPresetButton, &deletePresetButton, &presetsStatusLabel });

    // Both forms of tab 2 carry this combo, so it depends on the second console alone and not on
    // xAir.
    show (2, useSecondConsole, { &routingConsoleCombo });
    show (2, ! xAir, { &routingNote, &routingStatusLabel, &userOutNote });
    showAll (2, ! xAir, blockLabels);
    showAll (2, ! xAir, blockCombos);
    showAll (2, ! xAir, userOutLabels);
    showAll (2, ! xAir, userOutCombos);
    show (2, xAir, { &xAirNote });
    showAll (2, xAir, xAirChannelLabels);
    showAll (2, xAir, xAirInputLabels);
    showAll (2, xAir, xAirPhantomLabels);

    show (3, true, { &lv1Note, &lv1FollowSwitch, &lv1StatusLabel, &lv1SessionLabel, &diagnosticsButton,
                     &saveCaptureButton });

    for (auto* w : std::initializer_list<juce::Component*> { &gainSlider, &gainLabel, &phaseButton, &phantomButton })
        w->setVisible (! settingsOpen);
}

void MainComponent::showTab (int index)
{
    // Set first, since the visibility pass and the layout below both read it.
    currentTab = index;
    for (int i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setToggleState (i == index, juce::dontSendNotification);

    updatePageVisibility();
    // The pages differ in height; without this a new page would open at the scroll position of the
    // previous one.
    settingsViewport.setViewPosition (0, 0);
    layoutSettings();
}

void MainComponent::updateStatusDots()
{
    // One dot stands for both consoles and shows the first that is not green: green and amber give
    // amber, red and green give red.
    auto consoleColour = consoleStatusColour;
    if (useSecondConsole && consoleStatusColour == Palette::green && console2StatusColour != Palette::green)
        consoleColour = console2StatusColour;
    statusDots.consoleColour = consoleColour;

    if (lv1Watcher.isThreadRunning())
        statusDots.lv1Colour = lv1Watcher.lv1Visible ? Palette::green : Palette::amber;
    else
        statusDots.lv1Colour = Palette::off;

    auto tip = tr ("Consola: ", "Console: ") + consoleStatus;
    if (useSecondConsole)
        tip << tr ("\nConsola 2: ", "\nConsole 2: ") << console2Status;
    tip << "\nLV1: " << lv1Status;
    statusDots.setTooltip (tip);

    statusDots.repaint();
    // paint draws these lines itself, so changing the dots component does not refresh them.
    repaint (settingsStatusArea);

    // The badge's outline says, like the LV1 dot, whether LV1 is seen.
    repaint (channelArea.expanded (2));
}

//==============================================================================
juce::String MainComponent::preampText (int headamp)
{
    // A negative headamp means that the channel has none.
    return headamp < 0 ? tr ("Sin preamp", "No preamp") : "Preamp " + ConsoleLink::headampLabel (headamp);
}

juce::String MainComponent::preampLineText() const
{
    const int headamp = linkForChannel (selectedChannel).getHeadampForChannel (consoleChannelFor (selectedChannel));
    if (! useSecondConsole)
        return preampText (headamp);

    // After the console's prefix the name area has room for the bank and number only.
    return juce::String::fromUTF8 (selectedChannel > 32 ? "C2 \xc2\xb7 " : "C1 \xc2\xb7 ")
           + (headamp < 0 ? preampText (headamp) : ConsoleLink::headampLabel (headamp));
}

juce::String MainComponent::channelNameText() const
{
    const auto name = getChannelDisplayName (selectedChannel);
    return name.isNotEmpty() ? name : tr ("Canal ", "Channel ") + juce::String (selectedChannel);
}

// Draws in whatever font is current, so the caller sets it first. The text starts 12 px in, clear
// of the 6 px dot, and may be squeezed to 80 % before it is cut.
void MainComponent::drawStatusLine (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour,
                                    const juce::String& text) const
{
    g.setColour (colour);
    g.fillEllipse ((float) area.getX(), (float) (area.getY() + area.getHeight() / 2 - 3), 6.0f, 6.0f);

    g.setColour (Palette::muted);
    g.drawFittedText (text, area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 12, 0),
                      area.getHeight(), juce::Justification::centredLeft, 1, 0.8f);
}

void MainComponent::paintChannelArea (juce::Graphics& g) const
{
    const int x = channelArea.getX(), y = channelArea.getY();
    const int w = channelArea.getWidth(), h = channelArea.getHeight();

    // The badge: green outline while it shows the channel LV1 has selected.
    const juce::Rectangle<float> badge ((float) x, (float) (y + (h - 24) / 2), 32.0f, 24.0f);
    g.setColour (Palette::accentDark);
    g.fillRoundedRectangle (badge, 3.0f);
    // Both parts are needed: the channel last detected stays stored while LV1 is out of sight, and
    // it must not keep the badge green then.
    const bool showsLv1 = selectedChannel == lv1SelectedChannel && lv1Watcher.lv1Visible;
    g.setColour (showsLv1 ? Palette::green : Palette::accent);
    g.drawRoundedRectangle (badge.reduced (0.5f), 3.0f, 1.0f);

    g.setColour (Palette::white);
    g.setFont (makeMonospacedFont (14.5f, juce::Font::bold));
    g.drawText (juce::String (selectedChannel).paddedLeft ('0', 2), badge, juce::Justification::centred, true);

    auto names = juce::Rectangle<int> (x + 40, y, juce::jmax (w - 40, 0), h);
    // A 26 px area splits into 15 and 11. The name sits at the bottom of its part and the preamp
    // line at the top of its own, so the two lines stay together.
    const auto upper = takeTop (names, juce::jmin (h, h / 2 + 2));

    g.setFont (styledFont ("Bold", 13.0f));
    g.setColour (getChannelDisplayName (selectedChannel).isNotEmpty() ? Palette::text : Palette::dim);
    g.drawFittedText (channelNameText(), upper, juce::Justification::bottomLeft, 1, 0.8f);

    // With the console's prefix, "Sin preamp" fits only a little more squeezed.
    g.setFont (styledFont ("Regular", 10.5f));
    g.setColour (Palette::muted);
    g.drawFittedText (preampLineText(), names, juce::Justification::topLeft, 1, useSecondConsole ? 0.75f : 0.8f);
}

void MainComponent::paint (juce::Graphics& g)
{
    const int W = getWidth();

    g.setColour (Palette::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

    g.setColour (settingsOpen ? Palette::outline : Palette::accent.withAlpha ((juce::uint8) 0x8c));
    g.fillRect (0, titleRowHeight, W, 1);

    if (settingsOpen)
    {
        const auto area = settingsStatusArea;
        const int iw = juce::jmax (area.getWidth() - 24, 0);
        // The console gets three fifths: with W = 300, iw is 276 and consoleWidth 165, so its line
        // is 155 px wide and the LV1 line starts at x 177 with 111 px.
        const int consoleWidth = juce::jmin (iw, 3 * (area.getWidth() - 24) / 5);

        // The console line stops short of the LV1 dot, so that the two never read as one.
        const int gapBeforeLv1 = 10;
        g.setFont (styledFont ("Regular", 11.5f));
        drawStatusLine (g, { area.getX() + 12, area.getY(), juce::jmax (consoleWidth - gapBeforeLv1, 0), area.getHeight() },
                        consoleStatusColour, consoleStatus);

        const juce::String lv1Text = ! lv1Watcher.isThreadRunning() ? tr ("LV1 apagado", "LV1 off")
                                     : lv1Watcher.lv1Visible      ? juce::String ("LV1 visible")
                                                                  : tr ("LV1 no visible", "LV1 not visible");
        // The dot's colour is the one updateStatusDots last worked out, while the words ask the
        // watcher directly; updateStatusDots has to run after a change for the two to agree.
        drawStatusLine (g, { area.getX() + 12 + consoleWidth, area.getY(), iw - consoleWidth, area.getHeight() },
                        statusDots.lv1Colour, lv1Text);

        g.setColour (Palette::outline);
        g.fillRect (0, tabBarArea.getBottom() - 1, W, 1);
        return;
    }

    paintChannelArea (g);

    const auto readout = gainLabel.getBounds();
    g.setFont (styledFont ("Regular", 10.5f));
    g.setColour (Palette::dim);
    g.drawText ("GAIN", readout.getX(), readout.getY() - 14, readout.getWidth(), 12, juce::Justification::left, true);
    g.drawText ("dB", readout.getX(), readout.getBottom(), readout.getWidth(), 12, juce::Justification::left, true);
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    const float t = settingsOpen ? 1.0f : 2.0f;
    g.setColour (settingsOpen ? Palette::raised : Palette::accent);
    // A stroke is centred on its path, so insetting by half its thickness keeps the whole frame
    // inside the window. Drawn after the children, it is not covered by them.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (t / 2.0f), 10.0f, t);
}
