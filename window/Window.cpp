// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "window/Window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace VornaWindow {

namespace {

// Xlib's default error handler ends the process. A host may destroy its window
// (and ours inside it) before it frees the UI, or pass an XID that is no window:
// the requests that could meet a window that is gone run inside a trap that
// takes the error instead. The handler is Xlib's one per process, so the trap
// holds it only for the requests it covers and gives the host's back. Its flag
// is the one thing here outside a window: Xlib's handler takes no context, and
// the UIs run on the host's one UI thread.
bool sTrapped = false;

int takeError(Display*, XErrorEvent*)
{
    sTrapped = true;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : fDisplay(display)
    {
        XSync(fDisplay, False);
        sTrapped = false;
        fPrevious = XSetErrorHandler(takeError);
    }
    // True when any request since the trap was set failed.
    bool failed()
    {
        XSync(fDisplay, False);
        return sTrapped;
    }
    ~ErrorTrap()
    {
        XSync(fDisplay, False);
        XSetErrorHandler(fPrevious);
        sTrapped = false;
    }

private:
    Display* fDisplay;
    int (*fPrevious)(Display*, XErrorEvent*) = nullptr;
};

constexpr long eventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                           StructureNotifyMask | EnterWindowMask | LeaveWindowMask;

int clampSize(int size)
{
    return std::clamp(size, 1, 4096);
}

} // namespace

struct Window::State
{
    Handler* handler = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    ::Window parent = 0;
    Atom wmProtocols = 0, wmDelete = 0;
    int width = 0, height = 0;
    bool mapped = false;
    bool dirty = true;
    bool destroyed = false;
    cairo_surface_t* screen = nullptr; // the window itself
    cairo_surface_t* back = nullptr;   // what is drawn, then copied in one go
    // The last press, for double-clicks.
    unsigned int lastButton = 0;
    Time lastTime = 0;
    int lastX = 0, lastY = 0;
    bool lastWasDouble = false;

    void freeSurfaces()
    {
        if (back)
            cairo_surface_destroy(back);
        if (screen)
            cairo_surface_destroy(screen);
        back = screen = nullptr;
    }

    bool makeSurfaces()
    {
        freeSurfaces();
        int screenNumber = DefaultScreen(display);
        screen = cairo_xlib_surface_create(display, window, DefaultVisual(display, screenNumber),
                                           width, height);
        back = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        return cairo_surface_status(screen) == CAIRO_STATUS_SUCCESS &&
               cairo_surface_status(back) == CAIRO_STATUS_SUCCESS;
    }

    void draw()
    {
        dirty = false;
        if (destroyed || !mapped || !back || !screen)
            return;
        cairo_t* cr = cairo_create(back);
        handler->draw(cr, width, height);
        cairo_destroy(cr);
        cairo_surface_flush(back);
        cr = cairo_create(screen);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, back, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(screen);
        XFlush(display);
    }

    void button(const XButtonEvent& event, bool press)
    {
        if (event.button == 4 || event.button == 5) {
            if (press)
                handler->scroll(event.x, event.y, event.button == 4 ? 1 : -1,
                                event.state & ShiftMask);
            return;
        }
        if (event.button > 3) // horizontal wheel and extra buttons
            return;
        Pointer pointer;
        pointer.kind = press ? Pointer::Kind::Press : Pointer::Kind::Release;
        pointer.button = static_cast<int>(event.button);
        pointer.x = event.x;
        pointer.y = event.y;
        pointer.shift = event.state & ShiftMask;
        if (press) {
            // A third quick press starts a new pair rather than making a second double.
            pointer.doubleClick = !lastWasDouble && event.button == lastButton &&
                                  event.time - lastTime <= doubleClickMs &&
                                  std::abs(event.x - lastX) <= doubleClickPixels &&
                                  std::abs(event.y - lastY) <= doubleClickPixels;
            lastWasDouble = pointer.doubleClick;
            lastButton = event.button;
            lastTime = event.time;
            lastX = event.x;
            lastY = event.y;
        }
        handler->pointer(pointer);
    }

    void handle(XEvent& event)
    {
        switch (event.type) {
        case Expose:
            dirty = true;
            break;
        case ButtonPress:
            button(event.xbutton, true);
            break;
        case ButtonRelease:
            button(event.xbutton, false);
            break;
        case MotionNotify: {
            // Only the latest position of a burst matters to a drag.
            while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {
            }
            Pointer pointer;
            pointer.x = event.xmotion.x;
            pointer.y = event.xmotion.y;
            pointer.shift = event.xmotion.state & ShiftMask;
            handler->pointer(pointer);
            break;
        }
        case ConfigureNotify: {
            int w = clampSize(event.xconfigure.width), h = clampSize(event.xconfigure.height);
            if (w != width || h != height) {
                width = w;
                height = h;
                makeSurfaces();
                handler->resized(width, height);
                dirty = true;
            }
            break;
        }
        case MapNotify:
            mapped = true;
            dirty = true;
            break;
        case UnmapNotify:
            mapped = false;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window) {
                destroyed = true;
                mapped = false;
            }
            break;
        case ClientMessage:
            if (event.xclient.message_type == wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == wmDelete) {
                XUnmapWindow(display, window);
                mapped = false;
                handler->closed();
            }
            break;
        default:
            break;
        }
    }
};

Window::Window(std::unique_ptr<State> state) : fState(std::move(state)) {}

std::unique_ptr<Window> Window::create(Handler& handler, unsigned long parent, int width,
                                       int height, const char* title)
{
    auto state = std::make_unique<State>();
    state->handler = &handler;
    state->display = XOpenDisplay(nullptr);
    if (!state->display)
        return nullptr;
    Display* display = state->display;
    int screen = DefaultScreen(display);
    state->width = clampSize(width);
    state->height = clampSize(height);
    state->parent = parent ? parent : RootWindow(display, screen);

    XSetWindowAttributes attributes = {};
    // No background: the server leaves the old picture until ours is copied in,
    // which is what keeps a redraw from flickering.
    attributes.background_pixmap = None;
    attributes.event_mask = eventMask;
    bool failed;
    {
        ErrorTrap trap(display);
        state->window = XCreateWindow(display, state->parent, 0, 0, state->width, state->height, 0,
                                      CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixmap | CWEventMask, &attributes);
        failed = trap.failed();
    }
    if (failed) {
        XCloseDisplay(display);
        return nullptr;
    }
    if (!parent) {
        state->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        state->wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, state->window, &state->wmDelete, 1);
        XStoreName(display, state->window, title ? title : "");
        XSizeHints* hints = XAllocSizeHints();
        if (hints) {
            hints->flags = PSize | PBaseSize;
            hints->width = hints->base_width = state->width;
            hints->height = hints->base_height = state->height;
            XSetWMNormalHints(display, state->window, hints);
            XFree(hints);
        }
    }
    if (!state->makeSurfaces()) {
        state->freeSurfaces();
        XDestroyWindow(display, state->window);
        XCloseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window(std::move(state)));
    if (parent)
        window->show();
    return window;
}

Window::~Window()
{
    State& s = *fState;
    s.freeSurfaces();
    {
        // Gone already when the host destroyed its own window first.
        ErrorTrap trap(s.display);
        if (!s.destroyed)
            XDestroyWindow(s.display, s.window);
    }
    XCloseDisplay(s.display);
}

unsigned long Window::id() const
{
    return fState->window;
}
int Window::width() const
{
    return fState->width;
}
int Window::height() const
{
    return fState->height;
}
bool Window::visible() const
{
    return fState->mapped;
}
bool Window::destroyed() const
{
    return fState->destroyed;
}

void Window::show()
{
    if (fState->destroyed)
        return;
    ErrorTrap trap(fState->display);
    XMapRaised(fState->display, fState->window);
    fState->dirty = true;
}

void Window::hide()
{
    if (fState->destroyed)
        return;
    ErrorTrap trap(fState->display);
    XUnmapWindow(fState->display, fState->window);
    fState->mapped = false;
}

void Window::resize(int width, int height)
{
    if (fState->destroyed)
        return;
    ErrorTrap trap(fState->display);
    XResizeWindow(fState->display, fState->window, clampSize(width), clampSize(height));
}

void Window::redraw()
{
    fState->dirty = true;
}

void Window::processEvents()
{
    State& s = *fState;
    {
        // The parent may go at any time, and a request to a window that is gone
        // fails (asynchronously) then.
        ErrorTrap trap(s.display);
        while (XPending(s.display) > 0) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.xany.window == s.window)
                s.handle(event);
        }
        if (s.dirty)
            s.draw();
    }
}

} // namespace VornaWindow
