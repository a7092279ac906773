/*
 * Puts an image on the desktop as a real window and waits, by running the message loop, until it
 * has been painted. The view counts its paints, and that count is what the waits watch.
 */
#include "Lv1TestWindow.h"
#include "MessagePump.h"

namespace testsupport
{
    struct Lv1TestWindow::View : juce::Component
    {
        juce::Image image;
        int paints = 0;

        void paint (juce::Graphics& g) override
        {
            g.drawImageAt (image, 0, 0);
            ++paints;
        }
    };

    Lv1TestWindow::Lv1TestWindow (const juce::String& title, const juce::Image& image, int x, int y)
        : view (std::make_unique<View>())
    {
        view->image = image;
        view->setName (title);
        view->setOpaque (true);
        view->setBounds (x, y, image.getWidth(), image.getHeight());
        // No style flags means no title bar or border from the system, so the image fills the
        // window.
        view->addToDesktop (0);
        setOpen (true);
    }

    Lv1TestWindow::~Lv1TestWindow()
    {
        view->removeFromDesktop();
    }

    void Lv1TestWindow::show (const juce::Image& image)
    {
        view->image = image;
        // Read before repaint(), so that only a later paint ends the wait.
        const int before = view->paints;
        view->repaint();
        pumpUntil ([&] { return view->paints > before; }, 2000);
        pumpFor (60);   // let the server take the new pixels
    }

    void Lv1TestWindow::setOpen (bool open)
    {
        const int before = view->paints;
        view->setVisible (open);
        // A hidden window is not painted, so closing skips that wait.
        if (open)
        {
            view->toFront (false);
            view->repaint();
            pumpUntil ([&] { return view->paints > before; }, 2000);
        }
        pumpFor (60);
    }
}
