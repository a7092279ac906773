#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The process's application object: runs a command-line diagnostic of the LV1 follower and
// quits, or loads the language and opens the main window, which it owns for the whole run and
// rebuilds after a change of language. Message thread.
class TembraApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    TembraApplication();
    ~TembraApplication() override;

    const juce::String getApplicationName() override;      // "Tembra"
    const juce::String getApplicationVersion() override;   // "1.2.0"
    bool moreThanOneInstanceAllowed() override;             // true: each process opens its own window

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // Builds the window (on the settings page when asked); an earlier window is deleted after
    // the new one exists.
    void createMainWindow (bool openSettings);

    // The posted half of a change of language: the language is read again and the window
    // rebuilt on the settings page.
    void recreateMainWindow();

    MainWindow* getMainWindow() const noexcept   { return mainWindow.get(); }

private:
    // Handed to the window's component; posts recreateMainWindow, since its caller is a handler
    // of the very component that the re-creation deletes.
    void languageChanged();

    std::unique_ptr<MainWindow> mainWindow;
};

// The program's only window: frameless, on top, at the saved or the default place; it grows for
// the settings page and shrinks back exactly, and saves its position when it goes. JUCE's
// resizable border adds 4 px on each side of the content (176 x 156 in a 184 x 164 window).
// Message thread.
class TembraApplication::MainWindow final : public juce::ResizableWindow
{
public:
    MainWindow (const juce::String& name, std::function<void()> languageChanged);
    ~MainWindow() override;

    // The system's close request (a window manager's close, Alt+F4): quits the application.
    void userTriedToCloseWindow() override;

    // The main component's settings page opened (true) or closed (false).
    void resizeForSettings (bool shown);

    // The always-on-top switch of the Console tab; not saved.
    void applyAlwaysOnTop (bool on);

    // One display's user area (logical pixels, without the taskbar) and whether it is the main one.
    struct DisplayArea
    {
        juce::Rectangle<int> userArea;
        bool isMain = false;
    };

    static std::vector<DisplayArea> currentDisplays();

    // Where a window of the given width opens: the saved text of "window_pos.txt" ("left,top")
    // when both top corners of the window fall inside one display's user area, else 16 px in
    // from the top-right corner of the main display's user area. Pure.
    static juce::Point<int> choosePosition (const std::vector<DisplayArea>& displays, int width,
                                            const juce::String& savedText);

    // The settings window's bounds for compact bounds on a display of that user area: 400 wide,
    // min(height - 20, 620) high, its top-left kept where possible and pushed left or up just
    // enough to stay inside. Pure.
    static juce::Rectangle<int> settingsBounds (juce::Rectangle<int> compact, juce::Rectangle<int> userArea);

    bool isShowingSettings() const noexcept                 { return settingsShown; }
    juce::Rectangle<int> getCompactBounds() const noexcept  { return compactBounds; }

private:
    // Every placement of the window's own goes through here.
    void place (juce::Rectangle<int> bounds);

    // A window manager adopting the window can report a place the window never asked for (its
    // new frame's, read before the frame is moved), and JUCE's first paint would send the window
    // there for good: until that paint the window goes back to where it put itself.
    void moved() override;
    void paint (juce::Graphics&) override;

    bool settingsShown = false;
    juce::Rectangle<int> compactBounds;
    juce::Point<int> placedAt;
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

// "window_pos.txt" in the settings folder (the folder made when missing).
juce::File getWindowPositionFile();
