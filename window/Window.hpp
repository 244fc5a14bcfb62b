// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small window on plain Xlib and Cairo, for the plugins' UIs: embedded in a
// host's window (by its XID) or top-level, drawn through a back buffer so that a
// redraw never shows half a picture, with the pointer's presses, drags, wheel
// steps and double-clicks. Everything is in device pixels; scaling is the
// caller's. Each window has its own display connection and keeps no state
// outside itself, so that a host may open as many as it likes, one thread at a
// time (the host's UI thread): no XInitThreads.
#pragma once

#include <cstdint>
#include <memory>

typedef struct _cairo cairo_t;

namespace VornaWindow {

struct Pointer
{
    enum class Kind
    {
        Press,
        Release,
        Motion,
    };
    Kind kind = Kind::Motion;
    int button = 0; // 1 left, 2 middle, 3 right; 0 for motion
    double x = 0.0, y = 0.0;
    bool shift = false;
    // A press of the same button close in time and place to the one before.
    bool doubleClick = false;
};

class Handler
{
public:
    virtual ~Handler() = default;
    // The whole picture, width x height device pixels, into the back buffer.
    virtual void draw(cairo_t* cr, int width, int height) = 0;
    virtual void pointer(const Pointer&) {}
    // One wheel step at (x, y): +1 up, -1 down.
    virtual void scroll(double, double, int, bool) {}
    // The window's size changed (the host's doing or the window manager's).
    virtual void resized(int, int) {}
    // The window manager's close button on a top-level window: it is hidden.
    virtual void closed() {}
};

// Presses of one button at most this far apart make a double-click.
inline constexpr unsigned long doubleClickMs = 400;
inline constexpr int doubleClickPixels = 5;

class Window
{
public:
    // A window of width x height device pixels inside `parent` (an X window ID,
    // shown at once), or top-level when `parent` is 0 (shown by show()). Null
    // when there is no X display, or `parent` is no window.
    static std::unique_ptr<Window> create(Handler& handler, unsigned long parent, int width,
                                          int height, const char* title);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    unsigned long id() const;
    int width() const;
    int height() const;

    void show();
    void hide();
    bool visible() const;
    // Asks the server for a new size; resized() follows when it takes it.
    void resize(int width, int height);
    // Draws again at the next processEvents.
    void redraw();
    // Handles whatever the server has sent, and draws if needed; never waits.
    void processEvents();
    // The window is gone with its parent: nothing more to draw.
    bool destroyed() const;

    struct State;

private:
    explicit Window(std::unique_ptr<State> state);
    std::unique_ptr<State> fState;
};

} // namespace VornaWindow
