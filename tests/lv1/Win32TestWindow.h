#pragma once

#include <windows.h>

#include <string>

namespace lv1test
{
    // A real top-level window of this process on the Windows desktop, filled with one colour.
    // What it draws when asked to print itself (PrintWindow) can differ from what it shows on
    // the screen, so both copy methods can be told apart. Message thread of the test only.
    class Win32TestWindow
    {
    public:
        Win32TestWindow (const std::wstring& title, int x, int y, int clientWidth, int clientHeight,
                         COLORREF screenColour, COLORREF printColour);
        Win32TestWindow (const std::wstring& title, int x, int y, int clientWidth, int clientHeight,
                         COLORREF colour)
            : Win32TestWindow (title, x, y, clientWidth, clientHeight, colour, colour) {}
        ~Win32TestWindow();

        Win32TestWindow (const Win32TestWindow&) = delete;
        Win32TestWindow& operator= (const Win32TestWindow&) = delete;

        HWND handle() const { return window; }
        void minimise();
        void hide();
        void bringToTop();

    private:
        HWND window = nullptr;
        COLORREF screen, print;

        static LRESULT CALLBACK windowProc (HWND, UINT, WPARAM, LPARAM);
    };

    // Runs this thread's messages for the given time, so that windows paint and the display
    // catches up.
    void pumpWindowMessages (int milliseconds);
}
