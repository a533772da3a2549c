// Two things SDL leaves undone under X11.
//
// Fullscreen on an X server with no window manager.
// SDL asks the window manager for fullscreen (_NET_WM_STATE_FULLSCREEN) and
// from then on takes the window to be the size of the display: its surface
// has the display's size.  With no manager nobody acts on the request, so
// the X window keeps its size and place, and the frame, centred on the
// display-sized surface, shows off centre and cut off.  Without a manager a
// client places its own windows, so the window is moved over the display
// here.
//
// The title.  SDL hands it to Xlib through the C library's locale, which
// this program never sets: in the "C" locale a title beyond ASCII (the
// dash) never reaches _NET_WM_NAME, and WM_NAME gets its UTF-8 bytes read
// as Latin-1.  So both are written here: _NET_WM_NAME as the UTF-8 it is,
// WM_NAME with the dash as a hyphen.
//
// Xlib is the one SDL itself runs on; its functions are looked up in the
// library already loaded, so nothing more is linked.
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "frontend/sdl/front_detail.h"

namespace sdlfront::detail {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct Xlib {
    bool ok = false;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
    int (*xfree)(void*) = nullptr;
    int (*moveResizeWindow)(Display*, Window, int, int, unsigned int, unsigned int) = nullptr;
    int (*raiseWindow)(Display*, Window) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
};

template <typename F>
bool find(void* object, const char* name, F& f) {
    f = reinterpret_cast<F>(SDL_LoadFunction(object, name));
    return f != nullptr;
}

// Looked up once; the library stays loaded for the life of the process, as
// it does for SDL.
const Xlib& xlib() {
    static const Xlib x = [] {
        Xlib l;
        void* object = SDL_LoadObject("libX11.so.6");
        if (object == nullptr) {
            SDL_ClearError();
            return l;
        }
        l.ok = find(object, "XInternAtom", l.internAtom) && find(object, "XGetWindowProperty", l.getWindowProperty) &&
               find(object, "XFree", l.xfree) && find(object, "XMoveResizeWindow", l.moveResizeWindow) &&
               find(object, "XRaiseWindow", l.raiseWindow) && find(object, "XFlush", l.flush) &&
               find(object, "XChangeProperty", l.changeProperty);
        return l;
    }();
    return x;
}

bool x11Of(SDL_Window* window, Display*& display, Window& xwindow) {
    if (window == nullptr || !xlib().ok) {
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr;
}

}  // namespace

// A window manager of the freedesktop.org kind names its check window in
// this property of the root window; one that does not cannot take the
// fullscreen request either.
bool withoutWindowManager(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Of(window, display, xwindow)) {
        return false;
    }
    const Xlib& x = xlib();
    const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = x.getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &count, &after, &data);
    const bool managed = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        x.xfree(data);
    }
    return !managed;
}

bool placeX11Window(SDL_Window* window, const SDL_Rect& where) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Of(window, display, xwindow) || where.w <= 0 || where.h <= 0) {
        return false;
    }
    const Xlib& x = xlib();
    x.moveResizeWindow(display, xwindow, where.x, where.y, static_cast<unsigned int>(where.w),
                       static_cast<unsigned int>(where.h));
    x.raiseWindow(display, xwindow);
    x.flush(display);
    return true;
}

void setX11Title(SDL_Window* window, const std::string& title) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Of(window, display, xwindow)) {
        return;
    }
    const Xlib& x = xlib();
    std::string latin;
    for (size_t i = 0; i < title.size(); ++i) {
        if (title.compare(i, 3, "\u2014") == 0) {
            latin += '-';
            i += 2;
        } else if (static_cast<unsigned char>(title[i]) < 0x80) {
            latin += title[i];
        }
    }
    const Atom utf8 = x.internAtom(display, "UTF8_STRING", False);
    const Atom netName = x.internAtom(display, "_NET_WM_NAME", False);
    x.changeProperty(display, xwindow, netName, utf8, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    x.changeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(latin.data()), static_cast<int>(latin.size()));
    x.flush(display);
}

#else

bool withoutWindowManager(SDL_Window*) { return false; }

bool placeX11Window(SDL_Window*, const SDL_Rect&) { return false; }

void setX11Title(SDL_Window*, const std::string&) {}

#endif

}  // namespace sdlfront::detail
