/* Runs a program that opens a window on the X display of $DISPLAY, as a user would meet it from
 * the outside: waits until a mapped top-level window of that name appears, prints its place and
 * size, asks it to close the way a window manager's close does (WM_PROTOCOLS/WM_DELETE_WINDOW),
 * and waits for the program to end.
 *
 *   close-request-runner NAME TIMEOUT_SECONDS PROGRAM [ARGUMENTS...]
 *
 * Prints "window X Y WIDTH HEIGHT" (the X window's place on the root and its size) and
 * "exit CODE" (the program's exit code), and ends with 0 once both are printed. Ends with 1 when
 * the program ended without showing the window, 2 when the window did not appear or the program
 * did not end within the time (the program is then killed), 3 on a usage or X error.
 *
 * Built for the machine that runs the tests (Linux, Xlib), also in the Windows build, where the
 * program is Tembra.exe under Wine. Only top-level windows are searched (children of the root,
 * and one level below for a window manager's frame). */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_seconds (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec / 1e9;
}

static void sleep_ms (long ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep (&t, NULL);
}

/* A window that goes away between listing and asking about it must not end this program. */
static int ignore_x_error (Display* display, XErrorEvent* error)
{
    (void) display;
    (void) error;
    return 0;
}

static int has_name (Display* display, Window w, const char* name)
{
    XTextProperty property;
    int matches = 0;

    if (XGetWMName (display, w, &property) == 0 || property.value == NULL)
        return 0;

    char** list = NULL;
    int count = 0;
    if (Xutf8TextPropertyToTextList (display, &property, &list, &count) >= Success && list != NULL)
    {
        matches = count > 0 && strcmp (list[0], name) == 0;
        XFreeStringList (list);
    }
    XFree (property.value);
    return matches;
}

static int is_viewable (Display* display, Window w, XWindowAttributes* attributes)
{
    return XGetWindowAttributes (display, w, attributes) != 0 && attributes->map_state == IsViewable;
}

/* The first mapped window of that name among the root's children or their children. */
static Window find_window (Display* display, const char* name, XWindowAttributes* attributes)
{
    Window root = DefaultRootWindow (display), parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (has_name (display, children[i], name) && is_viewable (display, children[i], attributes))
        {
            found = children[i];
            break;
        }

        Window r, p, *inner = NULL;
        unsigned int innerCount = 0;
        if (XQueryTree (display, children[i], &r, &p, &inner, &innerCount) != 0)
        {
            for (unsigned int j = 0; j < innerCount && found == 0; ++j)
                if (has_name (display, inner[j], name) && is_viewable (display, inner[j], attributes))
                    found = inner[j];
            if (inner != NULL)
                XFree (inner);
        }
    }

    if (children != NULL)
        XFree (children);
    return found;
}

static void send_close_request (Display* display, Window w)
{
    XEvent event;
    memset (&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, w, False, NoEventMask, &event);
    XFlush (display);
}

/* The program's exit code once it ended (-1 while it runs); a signal reads as 128 + its number. */
static int poll_child (pid_t child, int* code)
{
    int status = 0;
    const pid_t r = waitpid (child, &status, WNOHANG);
    if (r != child)
        return 0;
    *code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return 1;
}

static int give_up (pid_t child, const char* what)
{
    fprintf (stderr, "close-request-runner: %s\n", what);
    kill (-child, SIGKILL);
    kill (child, SIGKILL);
    waitpid (child, NULL, 0);
    return 2;
}

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf (stderr, "usage: close-request-runner NAME TIMEOUT_SECONDS PROGRAM [ARGUMENTS...]\n");
        return 3;
    }

    const char* name = argv[1];
    const double timeout = atof (argv[2]);

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "close-request-runner: cannot open the display \"%s\"\n", getenv ("DISPLAY") ? getenv ("DISPLAY") : "");
        return 3;
    }
    XSetErrorHandler (ignore_x_error);

    const pid_t child = fork();
    if (child < 0)
    {
        perror ("fork");
        return 3;
    }
    if (child == 0)
    {
        setpgid (0, 0);   /* its own group, so that a program that hangs goes with all it started */
        close (ConnectionNumber (display));
        execvp (argv[3], argv + 3);
        fprintf (stderr, "close-request-runner: cannot start %s: %s\n", argv[3], strerror (errno));
        _exit (127);
    }
    setpgid (child, child);

    const double deadline = now_seconds() + timeout;
    XWindowAttributes attributes;
    Window w = 0;
    int code = 0;

    while ((w = find_window (display, name, &attributes)) == 0)
    {
        if (poll_child (child, &code))
        {
            fprintf (stderr, "close-request-runner: the program ended with %d before a window \"%s\" was shown\n", code, name);
            return 1;
        }
        if (now_seconds() > deadline)
            return give_up (child, "no window of that name was shown in time");
        sleep_ms (50);
    }

    int x = 0, y = 0;
    Window ignored;
    XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &ignored);
    printf ("window %d %d %d %d\n", x, y, attributes.width, attributes.height);
    fflush (stdout);

    send_close_request (display, w);

    while (! poll_child (child, &code))
    {
        if (now_seconds() > deadline)
            return give_up (child, "the program did not end after the close request");
        sleep_ms (50);
    }

    printf ("exit %d\n", code);
    fflush (stdout);
    XCloseDisplay (display);
    return 0;
}
