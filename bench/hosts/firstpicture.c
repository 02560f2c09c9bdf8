// firstpicture 'COMMAND' TITLE: runs COMMAND (a host's launch, or a click that asks a host for an editor), then polls
// every 2 ms for a new client window whose title holds TITLE, and prints the milliseconds from the command's start to
// that window's map and to its first picture. A new window shows whatever the screen held until its owner draws, so
// the first picture is found afterwards: the window is read for 2.5 s after its map, and its first picture is the
// first reading in which nine in ten of the points of its lower three quarters (below a host's menu bar) show the grey
// level they show at the end, within 8 %.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { step = 3, most = 4000 };

static double now (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The window manager's list of client windows.
static int clients (Display* d, Window** out)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* p = NULL;
    *out = NULL;
    if (XGetWindowProperty (d, DefaultRootWindow (d), XInternAtom (d, "_NET_CLIENT_LIST", False), 0, 4096, False,
                            XA_WINDOW, &type, &format, &n, &after, &p) != Success || p == NULL)
        return 0;
    *out = (Window*) p;
    return (int) n;
}

static int titled (Display* d, Window w, const char* want)
{
    XTextProperty name;
    int found = 0;
    if (XGetWMName (d, w, &name) && name.value != NULL)
    {
        found = strstr ((const char*) name.value, want) != NULL;
        XFree (name.value);
    }
    return found;
}

static int viewable (Display* d, Window w, XWindowAttributes* a)
{
    return XGetWindowAttributes (d, w, a) && a->map_state == IsViewable;
}

// The grey levels of every `step`th point of the window's lower three quarters, at most `room` of them; how many.
static int reading (Display* d, Window w, unsigned char* grey, int room)
{
    XWindowAttributes a;
    if (! viewable (d, w, &a))
        return 0;
    XImage* image = XGetImage (d, w, 0, 0, (unsigned) a.width, (unsigned) a.height, AllPlanes, ZPixmap);
    if (image == NULL)
        return 0;
    int n = 0;
    for (int y = a.height / 4; y < a.height; y += step)
        for (int x = 0; x < a.width && n < room; x += step)
        {
            const unsigned long p = XGetPixel (image, x, y);
            grey[n++] = (unsigned char) ((((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3);
        }
    XDestroyImage (image);
    return n;
}

static int ignore (Display* d, XErrorEvent* e)
{
    (void) d;
    (void) e;
    return 0;
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf (stderr, "usage: firstpicture 'COMMAND' TITLE\n");
        return 2;
    }
    Display* d = XOpenDisplay (NULL);
    if (d == NULL)
        return 2;
    XSetErrorHandler (ignore);
    Window* before;
    const int nbefore = clients (d, &before);

    char command[8192];
    snprintf (command, sizeof command, "%s &", argv[1]);
    const double start = now();
    if (system (command) != 0)
        return 2;
    Window found = 0;
    double mapped = -1;
    while (found == 0 && now() - start < 30000)
    {
        Window* list;
        const int n = clients (d, &list);
        for (int i = 0; i < n && found == 0; ++i)
        {
            int old = 0;
            for (int j = 0; j < nbefore; ++j)
                old |= before[j] == list[i];
            XWindowAttributes a;
            if (! old && titled (d, list[i], argv[2]) && viewable (d, list[i], &a) && a.width >= 150)
            {
                found = list[i];
                mapped = now() - start;
            }
        }
        if (list != NULL)
            XFree (list);
        if (found == 0)
            usleep (2000);
    }
    if (found == 0)
    {
        printf ("-1 -1\n");
        return 1;
    }

    const int room = 1 << 16;
    static double when[most];
    static int size[most];
    unsigned char* readings = malloc ((size_t) most * room);
    int count = 0;
    while (count < most && now() - start < mapped + 2500)
    {
        size[count] = reading (d, found, readings + (size_t) count * room, room);
        when[count] = now() - start;
        ++count;
        usleep (2000);
    }
    double picture = -1;
    const unsigned char* last = readings + (size_t) (count - 1) * room;
    for (int k = 0; k < count && picture < 0; ++k)
    {
        const unsigned char* r = readings + (size_t) k * room;
        if (size[k] == 0 || size[k] != size[count - 1])
            continue;
        int alike = 0;
        for (int i = 0; i < size[k]; ++i)
            alike += abs ((int) r[i] - (int) last[i]) <= 20;
        if (alike * 10 >= size[k] * 9)
            picture = when[k];
    }
    free (readings);
    printf ("%.0f %.0f\n", mapped, picture);
    return picture < 0 ? 1 : 0;
}
