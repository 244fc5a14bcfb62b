// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The test host's own check: an X11 UI in plain Xlib that draws what it was
// told and writes back what it saw, so that the host's embedding, screenshots,
// pointer events and feature calls can be checked against known answers.
// It is 120 x 80 pixels (times the scale factor) of blue, with a square in
// the middle whose colour follows port 0 (none at 0, green to 0.5, orange
// above). Each button press writes the button to port 0, the pointer's x and
// y to ports 1 and 2 and whether Shift is held to port 3, between touch(0,
// true) and, at the release, touch(0, false); a motion with the button down
// writes its y to port 2.

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <cstring>

namespace {

// Holds one UI instance: its X connection, window and host callbacks. The host's instantiate call
// fills it in, and the same pointer then comes back as the handle of every later call. Port values
// come in through portEvent and end up as pixels in draw, while X events wait on the connection
// until the host calls idle, which turns them into redraws, port writes and touch calls. Nothing
// runs between host calls, so without idle the window is neither repainted on exposure nor answers
// the pointer.
struct Fixture
{
    Display* display = nullptr;
    Window window = 0;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    // Stays null when the host offers no touch feature, so each use checks it first.
    const LV2UI_Touch* touch = nullptr;
    // The scale is fixed at instantiation, while width and height later follow the window's real
    // size.
    int scale = 1, width = 120, height = 80;
    float level = 0.0f;
    bool closed = false;

    // Format 0 with the size of a float marks a plain control value. The pointer is to this call's
    // own parameter, so it is valid only until write returns.
    void send(uint32_t port, float value) { write(controller, port, sizeof value, 0, &value); }
    // Repaints everything from level, width and height, so it can be called at any time and in any
    // order. At 120 x 80 and scale 1 the square is 20 wide with its corner at (50, 30); at scale 2
    // it is 40 wide at (100, 60).
    void draw()
    {
        GC gc = DefaultGC(display, DefaultScreen(display));
        XSetForeground(display, gc, 0x2060a0);
        XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
        if (level > 0.0f) {
            XSetForeground(display, gc, level > 0.5f ? 0xf0a020 : 0x40c040);
            const int side = 20 * scale;
            XFillRectangle(display, window, gc, width / 2 - side / 2, height / 2 - side / 2,
                           static_cast<unsigned>(side), static_cast<unsigned>(side));
        }
        // Xlib buffers requests, and portEvent draws outside the event loop, so the picture is
        // pushed out here.
        XFlush(display);
    }
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* ui = new Fixture;
    ui->write = write;
    ui->controller = controller;
    Window parent = 0;
    const LV2UI_Resize* resize = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    // The features may come in any order, so they are all collected before the options, which need
    // the URID map, are read.
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            parent = reinterpret_cast<Window>(features[i]->data);
        if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        if (std::strcmp(uri, LV2_UI__touch) == 0)
            ui->touch = static_cast<const LV2UI_Touch*>(features[i]->data);
        if (std::strcmp(uri, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
        if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
    }
    // A key of 0 ends the options. The type is checked before the value is read as a float, and
    // the result is only ever 1 or 2: 1.25 gives 1, 1.5 gives 2.
    for (int i = 0; map != nullptr && options != nullptr && options[i].key != 0; ++i)
        if (options[i].key == map->map(map->handle, LV2_UI__scaleFactor) &&
            options[i].type == map->map(map->handle, LV2_ATOM__Float))
            ui->scale = *static_cast<const float*>(options[i].value) >= 1.5f ? 2 : 1;
    ui->width *= ui->scale;
    ui->height *= ui->scale;
    ui->display = XOpenDisplay(nullptr);
    if (ui->display == nullptr) {
        delete ui;
        return nullptr;
    }
    // Without a parent the window becomes a top-level one and stays unmapped until show.
    ui->window = XCreateSimpleWindow(
        ui->display, parent != 0 ? parent : DefaultRootWindow(ui->display), 0, 0,
        static_cast<unsigned>(ui->width), static_cast<unsigned>(ui->height), 0, 0, 0x2060a0);
    // Selected before mapping, so that the first Expose is not missed.
    XSelectInput(ui->display, ui->window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     StructureNotifyMask);
    if (parent != 0)
        XMapWindow(ui->display, ui->window);
    XFlush(ui->display);
    // Calls back into the host before it has received the handle, with the size already scaled.
    if (resize != nullptr)
        resize->ui_resize(resize->handle, ui->width, ui->height);
    *widget = reinterpret_cast<LV2UI_Widget>(ui->window);
    return ui;
}

// The window needs the open connection and both are read from the Fixture, so they go in this
// order.
void cleanup(LV2UI_Handle handle)
{
    auto* ui = static_cast<Fixture*>(handle);
    XDestroyWindow(ui->display, ui->window);
    XCloseDisplay(ui->display);
    delete ui;
}

// Values for ports 1 to 3 are ignored, so only port 0 changes the picture.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    auto* ui = static_cast<Fixture*>(handle);
    if (port != 0 || size != sizeof(float) || format != 0)
        return;
    std::memcpy(&ui->level, buffer, sizeof ui->level);
    ui->draw();
}

int idle(LV2UI_Handle handle)
{
    auto* ui = static_cast<Fixture*>(handle);
    // XNextEvent would block on an empty queue, so XPending is asked before each read.
    while (XPending(ui->display) > 0) {
        XEvent event;
        XNextEvent(ui->display, &event);
        // A count above 0 means more exposures of the same series follow; one full repaint at the
        // last covers them all.
        if (event.type == Expose && event.xexpose.count == 0)
            ui->draw();
        if (event.type == ConfigureNotify) {
            ui->width = event.xconfigure.width;
            ui->height = event.xconfigure.height;
            ui->draw();
        }
        // X reports wheel turns as buttons 4 and 5, so a scroll also lands here and writes 4 or 5
        // to port 0.
        if (event.type == ButtonPress) {
            if (ui->touch != nullptr)
                ui->touch->touch(ui->touch->handle, 0, true);
            ui->send(0, static_cast<float>(event.xbutton.button));
            ui->send(1, static_cast<float>(event.xbutton.x));
            ui->send(2, static_cast<float>(event.xbutton.y));
            ui->send(3, (event.xbutton.state & ShiftMask) != 0 ? 1.0f : 0.0f);
        }
        // Only button 1 counts as a drag here, although a press of any button is reported.
        if (event.type == MotionNotify && (event.xmotion.state & Button1Mask) != 0)
            ui->send(2, static_cast<float>(event.xmotion.y));
        if (event.type == ButtonRelease && ui->touch != nullptr)
            ui->touch->touch(ui->touch->handle, 0, false);
    }
    return ui->closed ? 1 : 0;
}

int show(LV2UI_Handle handle)
{
    auto* ui = static_cast<Fixture*>(handle);
    XMapRaised(ui->display, ui->window);
    XFlush(ui->display);
    return 0;
}

int hide(LV2UI_Handle handle)
{
    auto* ui = static_cast<Fixture*>(handle);
    XUnmapWindow(ui->display, ui->window);
    XFlush(ui->display);
    return 0;
}

// The handle is the UI's own, as passed by the host, not the null one stored in resizeInterface.
// Width and height are left alone here and change when idle reads the ConfigureNotify. Sizes below
// 1 are refused with a nonzero result, since X raises an error for them.
int resize(LV2UI_Feature_Handle handle, int width, int height)
{
    auto* ui = static_cast<Fixture*>(handle);
    if (width <= 0 || height <= 0)
        return 1;
    XResizeWindow(ui->display, ui->window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(ui->display);
    return 0;
}

// The interfaces are static because the host keeps using the returned pointers after this call.
const void* extensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface{idle};
    static const LV2UI_Show_Interface showInterface{show, hide};
    static const LV2UI_Resize resizeInterface{nullptr, resize};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0)
        return &showInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor{"http://vorna-audio.org/lv2/test/ui-fixture#ui", instantiate,
                                  cleanup, portEvent, extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
