/*
 * Opens the window where the last one was closed, makes room for the settings page and puts the
 * window back afterwards. The constructor reads the saved text that the destructor wrote, so a
 * rebuilt window takes over the old one's place only if the old one is deleted first. Moves made
 * here go through place(), whose record moved() uses to undo foreign moves until the first paint.
 * The choice of position and of settings bounds is plain arithmetic on display areas passed in.
 */
#include "TembraApplication.h"
#include "MainComponent.h"
#include "Settings.h"

#include <algorithm>

// The main window: placement, the settings page's size, always-on-top and the saved position.

juce::File getWindowPositionFile()
{
    return getSettingsFile ("window_pos.txt");
}

// The base class gets false for its desktop argument, so no native window exists until
// addToDesktop below supplies the flags.
TembraApplication::MainWindow::MainWindow (const juce::String& name, std::function<void()> languageChanged)
    : juce::ResizableWindow (name, juce::Colour (0x00000000), false)
{
    setOpaque (false);

    // The callbacks are set before the window takes ownership of the component. Passing true to
    // setContentOwned sizes the window around its content, which the getWidth() used for placement
    // depends on.
    auto* component = new MainComponent();
    component->onLanguageChanged = std::move (languageChanged);
    component->onAlwaysOnTopChanged = [this] (bool on) { applyAlwaysOnTop (on); };
    component->onSettingsShown = [this] (bool shown) { resizeForSettings (shown); };
    setContentOwned (component, true);

    setResizable (true, false);
    setResizeLimits (176, 156, 900, 900);
    setAlwaysOnTop (true);
    setDropShadowEnabled (false);   // else JUCE rebuilds the peer with its own flags, a shadow among them
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowIsSemiTransparent);

    const auto file = getWindowPositionFile();
    const auto saved = file.existsAsFile() ? readSettingsFile (file) : juce::String();
    place (getBounds().withPosition (choosePosition (currentDisplays(), getWidth(), saved)));
    compactBounds = getBounds();

    setVisible (true);
}

TembraApplication::MainWindow::~MainWindow()
{
    // While the page is open the compact place is the one to come back to.
    const auto position = settingsShown ? compactBounds.getPosition() : getPosition();
    writeSettingsFile (getWindowPositionFile(), juce::String (position.x) + "," + juce::String (position.y));

    // The component's callbacks capture this window, so it is deleted here while the window's own
    // members still exist.
    clearContentComponent();
}

void TembraApplication::MainWindow::userTriedToCloseWindow()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void TembraApplication::MainWindow::resizeForSettings (bool shown)
{
    // A repeated report must stop here: a second true would store the large settings bounds as the
    // compact ones.
    if (shown == settingsShown)
        return;

    settingsShown = shown;

    if (! shown)
    {
        // The stored bounds win even if the window was dragged while the page was open.
        place (compactBounds);
        return;
    }

    compactBounds = getBounds();

    juce::Rectangle<int> userArea;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (compactBounds))
        userArea = display->userArea;

    place (settingsBounds (compactBounds, userArea));
}

void TembraApplication::MainWindow::place (juce::Rectangle<int> bounds)
{
    // Recorded before setBounds, which can call moved() at once; with the old value there, moved()
    // would send the window back.
    placedAt = bounds.getPosition();
    setBounds (bounds);
}

void TembraApplication::MainWindow::moved()
{
    juce::ResizableWindow::moved();

    // This call leads back into moved(), where the position then equals placedAt and the recursion
    // ends.
    if (! painted && getPosition() != placedAt)
        setTopLeftPosition (placedAt);
}

void TembraApplication::MainWindow::paint (juce::Graphics& g)
{
    painted = true;
    juce::ResizableWindow::paint (g);
}

void TembraApplication::MainWindow::applyAlwaysOnTop (bool on)
{
    setAlwaysOnTop (on);
}

std::vector<TembraApplication::MainWindow::DisplayArea> TembraApplication::MainWindow::currentDisplays()
{
    std::vector<DisplayArea> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.push_back ({ display.userArea, display.isMain });
    return areas;
}

juce::Point<int> TembraApplication::MainWindow::choosePosition (const std::vector<DisplayArea>& displays,
                                                                int width, const juce::String& savedText)
{
    juce::Point<int> position;

    const auto main = std::find_if (displays.begin(), displays.end(), [] (const DisplayArea& d) { return d.isMain; });
    // On a main display of 1920 pixels starting at 0,0, a window 184 wide opens at x = 1920 - 184
    // - 16 = 1720, y = 16.
    if (main != displays.end())
        position = { main->userArea.getRight() - width - 16, main->userArea.getY() + 16 };

    juce::StringArray pieces;
    pieces.addTokens (savedText.trim(), ",", "");
    if (pieces.size() < 2)
        return position;

    // 64 bits: a saturated coordinate plus the width must not overflow.
    const juce::int64 sx = parseSettingsNumber (pieces[0]);
    const juce::int64 sy = parseSettingsNumber (pieces[1]);
    // The last pixel column the window covers. With a width of 184 on an area from 0 to 1919, a
    // saved x of 1736 gives 1919 and is accepted, while 1737 gives 1920 and is refused.
    const juce::int64 right = sx + width - 1;

    for (const auto& display : displays)
    {
        const auto& a = display.userArea;
        const auto inX = [&a] (juce::int64 x) { return a.getX() <= x && x < (juce::int64) a.getX() + a.getWidth(); };
        const bool inY = a.getY() <= sy && sy < (juce::int64) a.getY() + a.getHeight();

        if (inX (sx) && inY && inX (right))
            return { (int) sx, (int) sy };
    }

    return position;
}

juce::Rectangle<int> TembraApplication::MainWindow::settingsBounds (juce::Rectangle<int> compact, juce::Rectangle<int> userArea)
{
    const int left = userArea.getX(), top = userArea.getY();
    const int height = std::min (userArea.getHeight() - 20, 620);
    const int width = 400;

    // The inner max keeps the upper limit from falling below the lower one on a display narrower
    // than the page; the left edge then wins. On a 1920 wide area at 0, a compact x of 1720
    // becomes 1520.
    const int x = juce::jlimit (left, std::max (left, userArea.getRight() - width), compact.getX());
    const int y = juce::jlimit (top, std::max (top, userArea.getBottom() - height), compact.getY());

    return { x, y, width, height };
}
