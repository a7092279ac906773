/*
 * Creates a borderless topmost window that shows one colour on the screen and draws another when
 * it is asked to print itself. The constructor registers the window class on first use and passes
 * the object's address through window creation; the window procedure stores it with the window and
 * later takes the colours from it. Painting depends on messages, so a test pumps them before it
 * looks at the screen.
 */
#include "Win32TestWindow.h"

namespace lv1test
{
    namespace
    {
        const wchar_t* const className = L"TembraTestWindow";

        // The static local runs the registration on the first call only, since registering the
        // same class name again would fail. A different procedure passed by a later call is
        // ignored.
        void registerClassOnce (WNDPROC proc)
        {
            static const bool registered = [proc]
            {
                WNDCLASSEXW wc {};
                wc.cbSize = sizeof (wc);
                wc.lpfnWndProc = proc;
                wc.hInstance = GetModuleHandleW (nullptr);
                wc.lpszClassName = className;
                wc.hCursor = LoadCursor (nullptr, IDC_ARROW);
                return RegisterClassExW (&wc) != 0;
            }();
            (void) registered;
        }

        // The brush is a GDI object owned here and has to be deleted after use, or each paint
        // would leak one.
        void fill (HWND window, HDC dc, COLORREF colour)
        {
            RECT r {};
            GetClientRect (window, &r);
            HBRUSH brush = CreateSolidBrush (colour);
            FillRect (dc, &r, brush);
            DeleteObject (brush);
        }
    }

    // Both colours are set before the body runs, because messages already arrive while the window
    // is being created. The window keeps this object's address, which is why the class cannot be
    // copied.
    Win32TestWindow::Win32TestWindow (const std::wstring& title, int x, int y, int clientWidth, int clientHeight,
                                      COLORREF screenColour, COLORREF printColour)
        : screen (screenColour), print (printColour)
    {
        registerClassOnce (windowProc);

        // A popup has no frame: its client area is the whole window.
        window = CreateWindowExW (WS_EX_TOPMOST, className, title.c_str(), WS_POPUP,
                                  x, y, clientWidth, clientHeight,
                                  nullptr, nullptr, GetModuleHandleW (nullptr), this);
        if (window != nullptr)
        {
            ShowWindow (window, SW_SHOWNORMAL);
            // Sends the pending paint message at once instead of waiting for the message loop.
            UpdateWindow (window);
        }
    }

    Win32TestWindow::~Win32TestWindow()
    {
        if (window != nullptr)
            DestroyWindow (window);
    }

    void Win32TestWindow::minimise()    { ShowWindow (window, SW_MINIMIZE); }
    void Win32TestWindow::hide()        { ShowWindow (window, SW_HIDE); }

    void Win32TestWindow::bringToTop()
    {
        // Position and size arguments are ignored because of the flags; a hidden window is shown
        // as well.
        SetWindowPos (window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }

    LRESULT CALLBACK Win32TestWindow::windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
        {
            // The last argument of CreateWindowExW arrives here. The message still goes on to
            // DefWindowProcW below, whose result lets the creation continue.
            auto* create = reinterpret_cast<CREATESTRUCTW*> (lParam);
            SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (create->lpCreateParams));
        }

        // Null for messages that come before WM_NCCREATE, so the drawing cases test it.
        auto* self = reinterpret_cast<Win32TestWindow*> (GetWindowLongPtrW (window, GWLP_USERDATA));

        switch (message)
        {
            case WM_ERASEBKGND:
                // Reports the background as erased, so nothing is drawn before WM_PAINT fills the
                // area.
                return 1;

            case WM_PAINT:
            {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint (window, &ps);
                if (self != nullptr)
                    fill (window, dc, self->screen);
                // BeginPaint and EndPaint are called even without an object: they mark the area as
                // painted, and without them WM_PAINT would keep coming.
                EndPaint (window, &ps);
                return 0;
            }

            case WM_PRINTCLIENT:
                // For this message wParam carries the device context to draw into, not the one of
                // the screen.
                if (self != nullptr)
                    fill (window, reinterpret_cast<HDC> (wParam), self->print);
                return 0;

            default:
                return DefWindowProcW (window, message, wParam, lParam);
        }
    }

    void pumpWindowMessages (int milliseconds)
    {
        const auto end = GetTickCount64() + (ULONGLONG) milliseconds;
        // Handles the waiting messages at least once, even for a time of 0. The short sleep keeps
        // the loop from using a whole processor core.
        do
        {
            MSG m;
            while (PeekMessageW (&m, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage (&m);
                DispatchMessageW (&m);
            }
            Sleep (5);
        }
        while (GetTickCount64() < end);
    }
}
