// The window-system layer over Xlib. The window's own drawing comes from its Composite pixmap;
// screen copies come from the root window.
#include "WindowSystem.h"

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace lv1screen
{
    namespace
    {
        // Answers questions about desktop windows and copies their pixels over an X connection
        // that belongs to the calling thread. Every public query first goes through connect(),
        // which opens or reopens the connection, looks up the atoms and extensions, and puts the
        // error handlers in place. Failed requests do not end the process: onXError counts them in
        // threadErrors, and the drawing code compares that count before and after an XSync to
        // learn whether its requests worked. drawClient depends on state kept between calls,
        // namely the set of redirected windows and one reusable shared-memory image, while
        // copyScreen reads the root window afresh. Both turn their result into B, G, R, X rows
        // through copyImage.
        constexpr long iconicState = 3;   // ICCCM WM_STATE value of an iconified window

        // Xlib's error handler is process-wide and its default one ends the process. Ours counts
        // the errors of this layer's connections (each is used only by its own thread, which is
        // the thread the handler runs on) and passes every other connection's errors on.
        thread_local Display* threadDisplay = nullptr;
        // Only ever goes up. Code that wants to know whether its requests failed notes the value
        // first, calls XSync so that pending errors arrive, then compares.
        thread_local int threadErrors = 0;
        // Atomic because the X error handler is shared by the process while any thread's connect()
        // may install it.
        std::atomic<XErrorHandler> previousHandler { nullptr };

        int onXError (Display* display, XErrorEvent* event)
        {
            if (display != nullptr && display == threadDisplay)
            {
                // Counting is all that happens here; the failed call reports through its own
                // return value or through the changed count.
                ++threadErrors;
                return 0;
            }
            if (auto previous = previousHandler.load())
                return previous (display, event);
            return 0;
        }

        // A lost server connection must not end the process either. For our connections the
        // fatal-error handler returns, and the exit handler that Xlib calls next marks the
        // connection dead so that the next call opens a new one.
        std::atomic<XIOErrorHandler> previousIoHandler { nullptr };

        int onXIoError (Display* display)
        {
            if (display != nullptr && display == threadDisplay)
                return 0;
            if (auto previous = previousIoHandler.load())
                return previous (display);
            return 0;
        }

        void onIoErrorExit (Display*, void* userData)
        {
            static_cast<std::atomic<bool>*> (userData)->store (true);
        }

        // Puts our handlers in front again should someone (JUCE's window code) have replaced them.
        void installErrorHandlers()
        {
            // XSetErrorHandler returns the handler it replaced. On a repeated call that is
            // onXError itself, and storing it would make onXError call itself without end for
            // foreign connections, so only a different handler is remembered.
            auto previous = XSetErrorHandler (onXError);
            if (previous != onXError)
                previousHandler.store (previous);

            auto previousIo = XSetIOErrorHandler (onXIoError);
            if (previousIo != onXIoError)
                previousIoHandler.store (previousIo);
        }

        struct ImageDeleter { void operator() (XImage* image) const { if (image != nullptr) XDestroyImage (image); } };
        using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

        // Copies an XImage into rows of B, G, R, X bytes at (dx, dy) of a buffer `stride` pixels
        // wide. Images of pixmaps carry no colour masks, so they come from the drawable's visual.
        void copyImage (const XImage& image, const Visual* visual, std::uint8_t* destination, int stride, int dx, int dy)
        {
            // Works on local copies of the masks, since the image is const and the fallback may
            // have to replace them.
            unsigned long redMask = image.red_mask, greenMask = image.green_mask, blueMask = image.blue_mask;
            if ((redMask | greenMask | blueMask) == 0 && visual != nullptr)
            {
                redMask = visual->red_mask;
                greenMask = visual->green_mask;
                blueMask = visual->blue_mask;
            }

            // Little-endian 32-bit pixels with red in bits 16 to 23 already lie in memory as B, G,
            // R, X, so whole rows can be copied. Any other layout takes the slow path below.
            const bool plainBgrx = image.bits_per_pixel == 32 && image.byte_order == LSBFirst
                                     && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff;

            for (int y = 0; y < image.height; ++y)
            {
                // The sum is made in pixels and then multiplied by 4 bytes. With stride 100, dx
                // 10, dy 0 and y 2 the row starts at (200 + 10) * 4 = byte 840. The caller must
                // have sized the buffer so that dx + width fits in the stride and dy + height in
                // the rows.
                auto* row = destination + ((size_t) (dy + y) * (size_t) stride + (size_t) dx) * 4;

                if (plainBgrx)
                {
                    // Source rows are stepped by bytes_per_line, which may include padding, but
                    // only width * 4 bytes are taken. The fourth byte is whatever the image holds;
                    // only the slow path sets it to 255.
                    std::memcpy (row, image.data + (size_t) y * (size_t) image.bytes_per_line, (size_t) image.width * 4);
                    continue;
                }

                // Uncommon visuals: go through the masks pixel by pixel.
                auto channel = [] (unsigned long pixel, unsigned long mask) -> std::uint8_t
                {
                    // A channel without a mask reads as 0. The test also keeps the shift loop from
                    // running forever and the division from dividing by zero.
                    if (mask == 0)
                        return 0;
                    int shift = 0;
                    while (((mask >> shift) & 1) == 0)
                        ++shift;
                    // The largest value the channel can hold, used to stretch it to 0..255. For a
                    // red mask of 0xf800 the shift is 11 and the maximum 31, so a pixel of 0x8000
                    // gives 16 * 255 / 31 = 131.
                    const auto maximum = mask >> shift;
                    return (std::uint8_t) (((pixel & mask) >> shift) * 255 / maximum);
                };

                for (int x = 0; x < image.width; ++x)
                {
                    // XGetPixel takes a non-const image although it only reads, hence the cast. It
                    // also deals with the image's byte order and depth.
                    const auto pixel = XGetPixel (const_cast<XImage*> (&image), x, y);
                    row[x * 4 + 0] = channel (pixel, blueMask);
                    row[x * 4 + 1] = channel (pixel, greenMask);
                    row[x * 4 + 2] = channel (pixel, redMask);
                    row[x * 4 + 3] = 255;
                }
            }
        }

        // Turns UTF-8 of a given length into at most 255 UTF-16 units, the same ceiling as the
        // 256-character buffer with its terminator in the Windows version. Conversion stops at the
        // first zero character.
        std::u16string toUtf16 (const char* utf8, size_t length)
        {
            const auto text = juce::String::fromUTF8 (utf8, (int) length);
            std::u16string result;
            for (auto p = text.toUTF16(); *p != 0 && result.size() < 255; ++p)
                result.push_back ((char16_t) *p);
            return result;
        }

        class X11WindowSystem final : public WindowSystem
        {
        public:
            X11WindowSystem() = default;

            // The instance is thread_local, so this runs when its thread ends and gives back the
            // connection and the shared segment.
            ~X11WindowSystem() override { close(); }

            // Lists windows from top to bottom, taking the window manager's list when there is one
            // and the root's children otherwise. Without a connection the list is empty.
            std::vector<WindowHandle> topLevelWindows() override
            {
                std::vector<WindowHandle> result;
                if (! connect())
                    return result;

                // The window manager's own list holds the application windows, bottom to top.
                // A manager that has quit leaves its last list behind, so it counts only while
                // the manager's check window is there.
                std::vector<Window> stacking;
                if (hasLiveWindowManager() && readWindowList (root, atoms.netClientListStacking, stacking))
                {
                    // The property runs bottom to top, so it is walked backwards to put the
                    // topmost window first.
                    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
                        result.push_back ((WindowHandle) *it);
                    return result;
                }

                Window rootReturn = 0, parentReturn = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (display, root, &rootReturn, &parentReturn, &children, &count) == 0)
                    return result;

                // XQueryTree also reports children bottom to top. Testing before the decrement
                // keeps the unsigned index from wrapping: a count of 3 visits 2, 1, 0 and a count
                // of 0 visits nothing. Children may be frames, so clientOf looks for the
                // application window inside.
                for (unsigned int i = count; i-- > 0;)
                    result.push_back ((WindowHandle) clientOf (children[i]));

                if (children != nullptr)
                    XFree (children);
                return result;
            }

            // Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, whose encoding
            // varies.
            bool windowTitle (WindowHandle window, std::u16string& title) override
            {
                if (! connect() || window == 0)
                    return false;

                std::vector<unsigned char> bytes;
                Atom type = None;
                if (readProperty ((Window) window, atoms.netWmName, atoms.utf8String, 8, bytes, type) && ! bytes.empty())
                {
                    title = toUtf16 ((const char*) bytes.data(), bytes.size());
                    return true;
                }

                XTextProperty property {};
                if (XGetWMName (display, (Window) window, &property) == 0 || property.value == nullptr)
                    return false;

                bool ok = false;
                char** list = nullptr;
                int count = 0;
                // UTF-8 text is used directly and other encodings are converted by Xlib. That
                // conversion returns a negative number on failure but a positive one when some
                // characters had no equivalent, so the test against Success accepts a partly
                // converted title.
                if (property.encoding == atoms.utf8String)
                {
                    title = toUtf16 ((const char*) property.value, property.nitems);
                    ok = true;
                }
                else if (Xutf8TextPropertyToTextList (display, &property, &list, &count) >= Success
                           && list != nullptr && count > 0 && list[0] != nullptr)
                {
                    title = toUtf16 (list[0], std::strlen (list[0]));
                    ok = true;
                }

                // The converted list and the property's value are separate allocations by Xlib,
                // and both must be released whether or not the conversion worked.
                if (list != nullptr)
                    XFreeStringList (list);
                XFree (property.value);
                return ok && ! title.empty();
            }

            // Reads the _NET_WM_PID property, which the window's own client sets, so 0 means that
            // the window carries no process id or could not be read.
            std::uint64_t processId (WindowHandle window) override
            {
                if (! connect() || window == 0)
                    return 0;

                std::vector<unsigned long> values;
                if (! readCardinals ((Window) window, atoms.netWmPid, values) || values.empty())
                    return 0;
                return values[0];
            }

            bool isVisible (WindowHandle window) override
            {
                if (! connect() || window == 0)
                    return false;

                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, (Window) window, &attributes) == 0)
                    return false;

                // Minimising usually unmaps a window, so the map state alone would report it as
                // invisible. Counting minimised windows as visible matches IsWindowVisible on
                // Windows; callers tell the two apart with isMinimised.
                return attributes.map_state == IsViewable || isMinimised (window);
            }

            bool isMinimised (WindowHandle window) override
            {
                if (! connect() || window == 0)
                    return false;

                // WM_STATE is a property whose type is also WM_STATE, so the atom is passed twice.
                // Its first value is the state.
                std::vector<unsigned long> state;
                if (readCardinals ((Window) window, atoms.wmState, state, atoms.wmState) && ! state.empty()
                      && (long) state[0] == iconicState)
                    return true;

                // A window manager may mark a minimised window only through the list of atoms in
                // _NET_WM_STATE, so that list is searched when WM_STATE does not say iconic.
                std::vector<unsigned long> netState;
                if (readCardinals ((Window) window, atoms.netWmState, netState, XA_ATOM))
                    return std::find (netState.begin(), netState.end(), (unsigned long) atoms.netWmStateHidden) != netState.end();

                return false;
            }

            bool clientSize (WindowHandle window, int& width, int& height) override
            {
                if (! connect() || window == 0)
                    return false;

                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, (Window) window, &attributes) == 0)
                    return false;

                // X gives the size without the window's border, which is why drawClient has to
                // step over the border itself.
                width = attributes.width;
                height = attributes.height;
                return true;
            }

            bool clientOrigin (WindowHandle window, int& screenX, int& screenY) override
            {
                if (! connect() || window == 0)
                    return false;

                Window child = 0;
                // Asks the server where the window's own (0, 0) lies on the root, which stays
                // right when a window manager has put the window inside a frame.
                return XTranslateCoordinates (display, (Window) window, root, 0, 0, &screenX, &screenY, &child) != 0;
            }

            // Needs at least two calls for a new window: the first redirects it and returns false,
            // later ones read its off-screen pixmap. On failure the caller's pixels are left
            // untouched, because they are resized only once an image has arrived.
            bool drawClient (WindowHandle window, int width, int height, std::vector<std::uint8_t>& pixels) override
            {
                if (! connect() || ! hasComposite || window == 0 || width <= 0 || height <= 0)
                    return false;

                const auto id = (Window) window;

                // A window redirected just now has not yet repainted its off-screen copy (its
                // owner does that when it handles the expose event), so the first attempt counts
                // as failed and the screen copy is used instead.
                if (redirected.count (id) == 0)
                {
                    redirect (id);
                    return false;
                }

                // Only a viewable window has a pixmap to name. Forgetting the window makes a later
                // call redirect it again and wait for a fresh repaint, so no stale copy is read.
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, id, &attributes) == 0 || attributes.map_state != IsViewable)
                {
                    forget (id);
                    return false;
                }

                // The Composite pixmap includes the border, so the client area starts at (border,
                // border). With a border of 2, client pixel (0, 0) is pixmap pixel (2, 2).
                const int border = attributes.border_width;
                // The window may have shrunk since the caller asked for its size, and reading past
                // the pixmap would be refused by the server.
                if (attributes.width < width || attributes.height < height)
                    return false;

                // XCompositeNameWindowPixmap hands back an id even when the server will reject it.
                // The failure shows only as a later error, so the count has to be noted before the
                // call.
                const int errorsBefore = threadErrors;
                const Pixmap pixmap = XCompositeNameWindowPixmap (display, id);

                // Through shared memory when the server offers it: the window's pixels then
                // never travel through the X connection, which is most of a capture's cost.
                if (auto* shared = sharedImageFor (attributes.visual, attributes.depth, width, height))
                {
                    const bool got = XShmGetImage (display, pixmap, shared, border, border, AllPlanes) != 0;
                    // Releases only the name made above; the window keeps its contents. The XSync
                    // that follows brings in outstanding errors before the count is compared.
                    XFreePixmap (display, pixmap);
                    XSync (display, False);

                    if (got && threadErrors == errorsBefore)
                    {
                        pixels.resize ((size_t) width * (size_t) height * 4);
                        copyImage (*shared, attributes.visual, pixels.data(), width, 0, 0);
                        return true;
                    }

                    // A server that refuses the segment after all: plain requests from now on.
                    dropSharedImage();
                    // Stays set until connect() opens a new connection. As the window is forgotten
                    // too, the next call only redirects it again and the one after that draws
                    // through XGetImage.
                    sharedMemoryRefused = true;
                    forget (id);
                    return false;
                }

                ImagePtr image (XGetImage (display, pixmap, border, border, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap));
                XFreePixmap (display, pixmap);
                XSync (display, False);

                // Either sign means failure: no image, or an error from naming, reading or freeing
                // the pixmap that arrived by the XSync.
                if (image == nullptr || threadErrors != errorsBefore)
                {
                    forget (id);
                    return false;
                }

                pixels.resize ((size_t) width * (size_t) height * 4);
                copyImage (*image, attributes.visual, pixels.data(), width, 0, 0);
                return true;
            }

            // Always fills a width by height buffer on success, even when part or all of the
            // rectangle lies off the screen.
            bool copyScreen (int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) override
            {
                if (! connect() || width <= 0 || height <= 0)
                    return false;

                XWindowAttributes rootAttributes {};
                if (XGetWindowAttributes (display, root, &rootAttributes) == 0)
                    return false;

                // X refuses a rectangle that reaches past the screen: copy the part on screen
                // and leave the rest black.
                const int left = std::max (x, 0), top = std::max (y, 0);
                // For x = -10 and width = 100 on a root 1920 wide, left is 0 and right is 90, so
                // 90 columns are fetched and pasted at column left - x = 10. Columns 0 to 9 stay
                // black.
                const int right = std::min (x + width, rootAttributes.width);
                const int bottom = std::min (y + height, rootAttributes.height);

                ImagePtr image;
                // A rectangle wholly off the screen asks the server for nothing; the image stays
                // null and the result is all zeros, still a success.
                if (right > left && bottom > top)
                {
                    image.reset (XGetImage (display, root, left, top, (unsigned) (right - left), (unsigned) (bottom - top),
                                            AllPlanes, ZPixmap));
                    if (image == nullptr)
                        return false;
                }

                const bool clipped = left != x || top != y || right != x + width || bottom != y + height;
                pixels.resize ((size_t) width * (size_t) height * 4);
                // The caller may reuse its buffer, and resize keeps old bytes, so they are cleared
                // whenever the image will not cover everything.
                if (clipped)
                    std::fill (pixels.begin(), pixels.end(), (std::uint8_t) 0);
                if (image != nullptr)
                    copyImage (*image, rootAttributes.visual, pixels.data(), width, left - x, top - y);
                return true;
            }

            WindowHandle windowAt (int screenX, int screenY) override
            {
                if (! connect())
                    return 0;

                int x = 0, y = 0;
                Window child = 0;
                // Translating from the root to the root leaves the point where it is; the useful
                // result is the child, the root's mapped child under that point. None means bare
                // desktop.
                if (XTranslateCoordinates (display, root, root, screenX, screenY, &x, &y, &child) == 0 || child == None)
                    return 0;

                return (WindowHandle) clientOf (child);
            }

        private:
            // Atom numbers are given out by the server, so they are looked up again for each new
            // connection.
            struct Atoms
            {
                Atom netSupportingWmCheck = None, netClientListStacking = None, netWmName = None, utf8String = None, netWmPid = None,
                     wmState = None, netWmState = None, netWmStateHidden = None;
            };

            // Must succeed before display, root or atoms are used. It is cheap when the connection
            // is already open, and returns false when no server can be reached.
            bool connect()
            {
                // onIoErrorExit only sets the flag; the clean-up happens here, on the next call,
                // outside Xlib's error path.
                if (display != nullptr && ioFailed.load())
                    close();

                installErrorHandlers();

                if (display != nullptr)
                    return true;

                display = XOpenDisplay (nullptr);
                if (display == nullptr)
                    return false;

                // The flag may still be set from the previous connection. It is cleared before its
                // address goes to Xlib, so that from then on it speaks for the new connection
                // only.
                ioFailed.store (false);
                XSetIOErrorExitHandler (display, onIoErrorExit, &ioFailed);
                // From here on the error handlers recognise the connection as this layer's, so it
                // is set before the requests below, which may raise errors.
                threadDisplay = display;
                root = DefaultRootWindow (display);

                // False asks the server to create a missing atom, so a lookup works even if no
                // window manager has used the name yet.
                auto intern = [this] (const char* name) { return XInternAtom (display, name, False); };
                atoms.netSupportingWmCheck = intern ("_NET_SUPPORTING_WM_CHECK");
                atoms.netClientListStacking = intern ("_NET_CLIENT_LIST_STACKING");
                atoms.netWmName = intern ("_NET_WM_NAME");
                atoms.utf8String = intern ("UTF8_STRING");
                atoms.netWmPid = intern ("_NET_WM_PID");
                atoms.wmState = intern ("WM_STATE");
                atoms.netWmState = intern ("_NET_WM_STATE");
                atoms.netWmStateHidden = intern ("_NET_WM_STATE_HIDDEN");

                // Naming a window's pixmap needs Composite 0.2. minor goes in as the version
                // wanted and comes back as the server's, so 0.1 is turned down while 0.2 or 1.0 is
                // accepted.
                int eventBase = 0, errorBase = 0, major = 0, minor = 2;
                hasComposite = XCompositeQueryExtension (display, &eventBase, &errorBase) != 0
                                 && XCompositeQueryVersion (display, &major, &minor) != 0
                                 && (major > 0 || minor >= 2);
                hasSharedMemory = XShmQueryExtension (display) != 0;
                // A new connection may reach another server, so shared memory gets another chance.
                sharedMemoryRefused = false;
                return true;
            }

            // One shared-memory image of the last size asked for, made again when the size,
            // visual or depth changes; null when the server has no MIT-SHM or refused it. The
            // segment is private to this user and marked for removal as soon as the server has
            // attached it, so it goes away with this process whatever happens.
            XImage* sharedImageFor (Visual* visual, int depth, int width, int height)
            {
                if (! hasSharedMemory || sharedMemoryRefused || visual == nullptr)
                    return nullptr;

                // The caller does not own the image. It stays valid until the next request with
                // other properties, dropSharedImage() or close().
                if (sharedImage != nullptr && sharedVisual == visual && sharedImage->depth == depth
                    && sharedImage->width == width && sharedImage->height == height)
                    return sharedImage;

                // There is one sharedInfo for one segment, so the old image must be detached
                // before the fields are overwritten.
                dropSharedImage();

                auto* image = XShmCreateImage (display, visual, (unsigned) depth, ZPixmap, nullptr, &sharedInfo,
                                               (unsigned) width, (unsigned) height);
                if (image == nullptr)
                    return nullptr;

                // Uses the image's own row length, which may be padded beyond width times the
                // bytes of a pixel.
                const auto bytes = (size_t) image->bytes_per_line * (size_t) image->height;
                sharedInfo.shmid = shmget (IPC_PRIVATE, bytes, IPC_CREAT | 0600);
                if (sharedInfo.shmid < 0)
                {
                    XDestroyImage (image);
                    return nullptr;
                }

                sharedInfo.shmaddr = image->data = static_cast<char*> (shmat (sharedInfo.shmid, nullptr, 0));
                // The server writes the captured pixels into the segment, so it must not be
                // attached read-only.
                sharedInfo.readOnly = False;
                // shmat reports failure as -1, not null. The segment was already created, so it
                // has to be removed here.
                if (sharedInfo.shmaddr == reinterpret_cast<char*> (-1))
                {
                    shmctl (sharedInfo.shmid, IPC_RMID, nullptr);
                    image->data = nullptr;
                    XDestroyImage (image);
                    return nullptr;
                }

                // XShmAttach only queues a request. The XSync makes the server act on it and
                // report any refusal, and it must come before IPC_RMID: a segment removed before
                // the server attached could no longer be attached by it.
                const int errorsBefore = threadErrors;
                const bool attached = XShmAttach (display, &sharedInfo) != 0;
                XSync (display, False);
                shmctl (sharedInfo.shmid, IPC_RMID, nullptr);

                if (! attached || threadErrors != errorsBefore)
                {
                    // Another host, or a server in another namespace: it cannot see our memory.
                    shmdt (sharedInfo.shmaddr);
                    // The pixels belong to the segment, not to the image, so the pointer is
                    // cleared before the image is destroyed.
                    image->data = nullptr;
                    XDestroyImage (image);
                    sharedMemoryRefused = true;
                    return nullptr;
                }

                sharedImage = image;
                sharedVisual = visual;
                return sharedImage;
            }

            void dropSharedImage()
            {
                if (sharedImage == nullptr)
                    return;

                // On a dead connection no Xlib request is made; only the local mapping and the
                // image structure are released.
                if (display != nullptr && ! ioFailed.load())
                {
                    XShmDetach (display, &sharedInfo);
                    XSync (display, False);
                }

                // The segment was marked for removal when it was attached, so it disappears once
                // both sides have detached.
                shmdt (sharedInfo.shmaddr);
                sharedImage->data = nullptr;
                XDestroyImage (sharedImage);
                sharedImage = nullptr;
                sharedVisual = nullptr;
            }

            // Does nothing when already closed. The order matters: the shared image is dropped
            // first because detaching needs the display.
            void close()
            {
                if (display == nullptr)
                    return;

                dropSharedImage();

                // Closing the connection also ends every redirection it made.
                if (! ioFailed.load())
                    XCloseDisplay (display);
                // Keeps the handlers from claiming a later connection that happens to get the same
                // address.
                if (threadDisplay == display)
                    threadDisplay = nullptr;
                display = nullptr;
                // Redirections belong to the connection, so on a new one each window has to be
                // redirected again.
                redirected.clear();
            }

            void redirect (Window window)
            {
                // Vanished windows leave their ids behind; start afresh now and then.
                if (redirected.size() >= 64)
                {
                    // Windows still in use are let go as well; their next drawClient fails once
                    // and redirects them anew.
                    for (auto id : redirected)
                        XCompositeUnredirectWindow (display, id, CompositeRedirectAutomatic);
                    redirected.clear();
                }

                const int errorsBefore = threadErrors;
                XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);

                // The new off-screen copy starts empty: have the window painted again, by the
                // server from its background and by its owner on the expose event.
                XClearArea (display, window, 0, 0, 0, 0, True);
                XSync (display, False);
                // Recorded only when the server raised no error, so a failed redirection is tried
                // again at the next call instead of being taken as done.
                if (threadErrors == errorsBefore)
                    redirected.insert (window);
            }

            void forget (Window window)
            {
                // Unredirects only what this object redirected, so forgetting a window twice is
                // harmless. The XSync collects the error of a vanished window here, before a later
                // operation starts counting.
                if (redirected.erase (window) > 0)
                {
                    XCompositeUnredirectWindow (display, window, CompositeRedirectAutomatic);
                    XSync (display, False);
                }
            }

            // Reads a whole property of the given type and format; false when it is missing,
            // of another type, or the window is gone.
            bool readProperty (Window window, Atom property, Atom wantedType, int wantedFormat,
                               std::vector<unsigned char>& bytes, Atom& type)
            {
                int format = 0;
                unsigned long count = 0, remaining = 0;
                unsigned char* data = nullptr;

                // The length is given in 32-bit units, so up to 65536 * 4 = 262144 bytes are read.
                // Success alone is not enough: Xlib also returns it for a missing property or one
                // of another type, which the next check sorts out.
                if (XGetWindowProperty (display, window, property, 0, 1 << 16, False, wantedType,
                                        &type, &format, &count, &remaining, &data) != Success)
                    return false;

                const bool ok = data != nullptr && type == wantedType && format == wantedFormat;
                if (ok)
                {
                    // Xlib returns 32-bit items as longs, so on a system with 8-byte longs three
                    // window ids take 24 bytes, not 12.
                    const size_t unit = format == 8 ? 1 : (format == 16 ? sizeof (short) : sizeof (long));
                    bytes.assign (data, data + count * unit);
                }
                if (data != nullptr)
                    XFree (data);
                return ok;
            }

            // 32-bit properties come back from Xlib as longs.
            bool readCardinals (Window window, Atom property, std::vector<unsigned long>& values, Atom type = XA_CARDINAL)
            {
                std::vector<unsigned char> bytes;
                Atom actual = None;
                if (! readProperty (window, property, type, 32, bytes, actual))
                    return false;

                // Undoes the widening: 16 bytes with 8-byte longs are 2 values. An empty property
                // gives an empty list and still counts as read.
                values.resize (bytes.size() / sizeof (long));
                if (! values.empty())
                    std::memcpy (values.data(), bytes.data(), values.size() * sizeof (long));
                return true;
            }

            bool readWindowList (Window window, Atom property, std::vector<Window>& windows)
            {
                std::vector<unsigned long> values;
                if (! readCardinals (window, property, values, XA_WINDOW))
                    return false;
                windows.assign (values.begin(), values.end());
                return true;
            }

            // EWMH: the root names a window that names itself the same way while the manager runs.
            bool hasLiveWindowManager()
            {
                std::vector<Window> check, own;
                // Each step runs only if the one before it held, so check[0] is read only when
                // there is exactly one entry. After a manager has quit, its check window is gone
                // and the second read fails, which marks the root's leftover list as stale.
                return readWindowList (root, atoms.netSupportingWmCheck, check) && check.size() == 1
                         && readWindowList (check[0], atoms.netSupportingWmCheck, own) && own.size() == 1
                         && own[0] == check[0];
            }

            bool hasWmState (Window window)
            {
                std::vector<unsigned char> bytes;
                Atom type = None;
                // Only the presence of the property counts, not the state it holds.
                return readProperty (window, atoms.wmState, atoms.wmState, 32, bytes, type);
            }

            // The application window inside a window manager's frame: the first window of the
            // frame's tree that carries WM_STATE. Without a window manager (or for the manager's
            // own windows) the top-level window itself.
            Window clientOf (Window topLevel)
            {
                if (hasWmState (topLevel))
                    return topLevel;

                std::vector<Window> level { topLevel };
                // Searches breadth first through at most three levels below the top-level window.
                // Each level is gathered whole and tested before going deeper, so the shallowest
                // match wins.
                for (int depth = 0; depth < 3 && ! level.empty(); ++depth)
                {
                    std::vector<Window> next;
                    for (auto window : level)
                    {
                        Window rootReturn = 0, parentReturn = 0;
                        Window* children = nullptr;
                        unsigned int count = 0;
                        // A window can vanish during the walk; it is skipped and its siblings are
                        // still searched.
                        if (XQueryTree (display, window, &rootReturn, &parentReturn, &children, &count) == 0)
                            continue;

                        for (unsigned int i = 0; i < count; ++i)
                            next.push_back (children[i]);
                        if (children != nullptr)
                            XFree (children);
                    }

                    for (auto window : next)
                        if (hasWmState (window))
                            return window;

                    level = std::move (next);
                }
                return topLevel;
            }

            Display* display = nullptr;
            Window root = 0;
            Atoms atoms;
            bool hasComposite = false;
            bool hasSharedMemory = false, sharedMemoryRefused = false;
            // Xlib keeps a pointer to this structure inside the shared image, so it must stay at
            // the same address for as long as the image lives.
            XShmSegmentInfo sharedInfo {};
            XImage* sharedImage = nullptr;
            Visual* sharedVisual = nullptr;
            // Its address is registered with Xlib for the connection's exit handler, so the object
            // must not move while connected.
            std::atomic<bool> ioFailed { false };
            // Windows whose off-screen copy has been asked for over this connection. redirect()
            // empties the set when it holds 64 ids.
            std::unordered_set<Window> redirected;
        };
    }

    // Gives the calling thread its own instance, with the connection opened at the first query.
    // The reference must not be used from another thread, because the error handlers match the
    // connection against this thread's threadDisplay, and it ends with the thread.
    WindowSystem& threadWindowSystem()
    {
        thread_local X11WindowSystem system;
        return system;
    }
}
