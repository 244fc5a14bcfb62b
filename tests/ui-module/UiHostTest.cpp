// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The UI module under hosts that offer nothing, hosts that offer nonsense, and
// a host that embeds it: on an X display (with-display.sh gives it one under
// Xvfb). Each UI instantiates and cleans up, whatever the features; embedded,
// it tells the host its size at its scale, takes the host's sizes, lives
// through its parent going first; top-level, it shows, hides and says when
// the window manager closed it.
// gtest before Xlib, whose macros (None, Bool) would rename gtest's own names.
#include <gtest/gtest.h>

#include "tests/ui-module/FontCaches.hpp"

#include "lv2/atom/atom.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small URID map for the tests' hosts. An id is the URI's place in the list plus one, so ids
// start at 1 and never take 0, which LV2 keeps for "no id". The first three URIs mapped get 1, 2
// and 3.
struct Uris
{
    std::vector<std::string> known;
    LV2_URID map(const char* uri)
    {
        // A URI seen before must get its old id: the test maps the option keys and types first,
        // and the UI can only recognise them if its own mapping of the same URIs gives equal
        // numbers.
        for (size_t i = 0; i < known.size(); ++i)
            if (known[i] == uri)
                return LV2_URID(i + 1);
        known.push_back(uri);
        return LV2_URID(known.size());
    }
    // LV2 takes a plain function and a handle; the handle in LV2_URID_Map is the Uris object
    // itself.
    static LV2_URID call(LV2_URID_Map_Handle h, const char* uri)
    {
        return static_cast<Uris*>(h)->map(uri);
    }
};

// Stands in for the host's resize feature: it notes what the UI asks for and resizes nothing, so a
// window's size in the tests comes from the UI or from an explicit resize.
struct Sizes
{
    std::vector<std::pair<int, int>> asked;
    static int call(LV2UI_Feature_Handle h, int w, int height)
    {
        static_cast<Sizes*>(h)->asked.emplace_back(w, height);
        // Zero is success in LV2's resize interface.
        return 0;
    }
};

// Counts what a UI writes to its host. The tests that check it expect 0, as opening, showing and
// receiving port events must not send values back.
struct Written
{
    int count = 0;
    static void call(LV2UI_Controller c, uint32_t, uint32_t, uint32_t, const void*)
    {
        ++static_cast<Written*>(c)->count;
    }
};

class UiHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        // FAIL returns from SetUp; GoogleTest then skips the test's body but still runs TearDown,
        // which is why that checks display for null.
        if (!display)
            FAIL() << "no X display: run through with-display.sh, which skips without one";
        // RTLD_NOW resolves all symbols here, so a missing one is reported by dlerror below and
        // not in the middle of a test.
        module = dlopen(VORNA_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        // The entry point returns null past its last descriptor, which ends the loop. Their order
        // is kept, and the size tables of the embedding test are indexed by it.
        for (uint32_t i = 0; const LV2UI_Descriptor* d = entry(i); ++i)
            descriptors.push_back(d);
        ASSERT_EQ(descriptors.size(), 3u);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // Instantiates a UI with this test's counter as its controller. Written::call casts the
    // controller back, so the two arguments belong together. Callers that don't need the widget
    // leave it out, and the UI then gets a throwaway place to store it.
    LV2UI_Handle open(const LV2UI_Descriptor* d, const LV2_Feature* const* features,
                      LV2UI_Widget* widget = nullptr)
    {
        LV2UI_Widget ignored = nullptr;
        return d->instantiate(d, "", VORNA_BUILD_DIR, Written::call, &written,
                              widget ? widget : &ignored, features);
    }
    // extension_data returns an untyped pointer, so T must be the struct that belongs to the URI;
    // nothing here can check it. Callers use the result at once, without a null check.
    template <typename T> const T* interface(const LV2UI_Descriptor* d, const char* uri)
    {
        return static_cast<const T*>(d->extension_data(uri));
    }
    ::Window parentWindow()
    {
        ::Window w =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1400, 1400, 0, 0, 0);
        XMapWindow(display, w);
        // Waits until the server has handled the requests, so that the window exists before its id
        // is given to a UI that may use another connection.
        XSync(display, False);
        return w;
    }
    std::pair<int, int> sizeOf(LV2UI_Widget widget)
    {
        // An X11 widget is the window's id stored in a pointer, hence the cast back through
        // uintptr_t. The size comes from the server, not from what the UI believes it to be.
        XWindowAttributes a;
        XGetWindowAttributes(display, ::Window(uintptr_t(widget)), &a);
        return {a.width, a.height};
    }
    // Runs a UI's idle until `done` or about a second has passed.
    template <typename F> void idleUntil(const LV2UI_Descriptor* d, LV2UI_Handle ui, F done)
    {
        auto idle = interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface);
        // 200 rounds of 5 ms make the second. done() is asked before each idle, so a condition
        // already met runs none. Running out of rounds is not reported, so callers check their
        // condition again afterwards.
        for (int i = 0; i < 200 && !done(); ++i) {
            idle->idle(ui);
            XSync(display, False);
            struct timespec t = {0, 5000000};
            nanosleep(&t, nullptr);
        }
    }

    Display* display = nullptr;
    void* module = nullptr;
    std::vector<const LV2UI_Descriptor*> descriptors;
    Written written;
};

TEST_F(UiHost, WithoutAnyFeatureEachUiOpensATopLevelWindowThatShowsAndHides)
{
    // An array holding only its terminator, which along with no array at all is the other way for
    // a host to offer nothing.
    const LV2_Feature* none[] = {nullptr};
    for (const LV2_Feature* const* features : {static_cast<const LV2_Feature* const*>(nullptr),
                                               static_cast<const LV2_Feature* const*>(none)}) {
        for (const LV2UI_Descriptor* d : descriptors) {
            // Starts as a non-null value, so that the null checked below can only have been stored
            // by the UI.
            LV2UI_Widget widget = reinterpret_cast<LV2UI_Widget>(1);
            LV2UI_Handle ui = open(d, features, &widget);
            ASSERT_NE(ui, nullptr) << d->URI;
            EXPECT_EQ(widget, nullptr) << "no parent, no widget to embed";
            auto idle = interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface);
            auto show = interface<LV2UI_Show_Interface>(d, LV2_UI__showInterface);
            // Idle is called before the first show as well, as a host may start its timer first.
            // Zero means that the UI is still open.
            EXPECT_EQ(idle->idle(ui), 0);
            EXPECT_EQ(show->show(ui), 0);
            EXPECT_EQ(idle->idle(ui), 0);
            EXPECT_EQ(show->hide(ui), 0);
            // Hiding must be reversible: the same instance is shown a second time, and idle must
            // still not report it closed.
            EXPECT_EQ(show->show(ui), 0);
            EXPECT_EQ(idle->idle(ui), 0);
            d->cleanup(ui);
        }
    }
    EXPECT_EQ(written.count, 0);
}

TEST_F(UiHost, HostileFeaturesAndPortEventsAreSurvived)
{
    Uris uris;
    LV2_URID_Map map = {&uris, Uris::call};
    // The feature's struct is there but its function is null, so checking the data pointer alone
    // is not enough.
    LV2_URID_Map nullMap = {&uris, nullptr};
    const LV2_URID scaleKey = uris.map(LV2_UI__scaleFactor);
    const LV2_URID floatType = uris.map(LV2_ATOM__Float), intType = uris.map(LV2_ATOM__Int);
    const float nan = NAN, huge = 1e30f, tiny = -3.0f;
    const double eight = 2.0;
    // Each entry before the terminator breaks one thing about a scale option: an int type, the
    // size of a double, no value, and a value that is no number. The entry with key 0 ends the
    // list.
    const LV2_Options_Option wrong[] = {
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), intType, &huge},
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(double), floatType, &eight},
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, nullptr},
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, &nan},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Well formed in key, type and size, so only a limit on the value itself keeps a window of
    // 1e30 times the size from being asked for.
    const LV2_Options_Option extreme[] = {
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, &huge},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Options_Option negative[] = {
        {LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, &tiny},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // A feature without a URI: comparing its name as a string without a check would read through
    // null.
    const LV2_Feature nullUri = {nullptr, &map};
    // Known URIs with no data, so finding a feature by name does not yet mean that it can be used.
    const LV2_Feature nullData[] = {{LV2_UI__parent, nullptr},
                                    {LV2_UI__resize, nullptr},
                                    {LV2_UI__touch, nullptr},
                                    {LV2_URID__map, nullptr},
                                    {LV2_OPTIONS__options, nullptr}};
    const LV2_Feature mapFeature = {LV2_URID__map, &map},
                      nullMapFeature = {LV2_URID__map, &nullMap};
    const LV2_Feature wrongOptions = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(wrong)};
    const LV2_Feature extremeOptions = {LV2_OPTIONS__options,
                                        const_cast<LV2_Options_Option*>(extreme)};
    const LV2_Feature negativeOptions = {LV2_OPTIONS__options,
                                         const_cast<LV2_Options_Option*>(negative)};
    // Both the handle and the function are null, so the struct can be reached but not called.
    LV2UI_Resize nullResize = {nullptr, nullptr};
    LV2UI_Touch nullTouch = {nullptr, nullptr};
    const LV2_Feature resizeFeature = {LV2_UI__resize, &nullResize},
                      touchFeature = {LV2_UI__touch, &nullTouch};
    // One list per imagined host, each ended by the null that LV2 requires. The lists hold
    // pointers to the locals above, which outlive the loop.
    const std::vector<std::vector<const LV2_Feature*>> hosts = {
        {&nullUri, nullptr},
        {&nullData[0], &nullData[1], &nullData[2], &nullData[3], &nullData[4], nullptr},
        {&mapFeature, &wrongOptions, nullptr},
        {&nullMapFeature, &wrongOptions, nullptr},
        {&mapFeature, &extremeOptions, &resizeFeature, &touchFeature, nullptr},
        {&mapFeature, &negativeOptions, nullptr},
    };
    for (const LV2UI_Descriptor* d : descriptors) {
        for (const auto& features : hosts) {
            LV2UI_Handle ui = open(d, features.data());
            // Bad features may be ignored, but they must not stop the UI from opening.
            ASSERT_NE(ui, nullptr) << d->URI;
            const float values[] = {0.5f, NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
            const double wide = 0.5;
            for (uint32_t port : {0u, 5u, 9u, 18u, 19u, 1000u, 0xffffffffu})
                for (float v : values) {
                    // The one event with a valid shape, though its value may be NaN, infinite or
                    // huge and its port may not exist. The four after it each break one thing: the
                    // protocol, the size, the size again as zero, and the buffer.
                    d->port_event(ui, port, sizeof v, 0, &v);
                    d->port_event(ui, port, sizeof v, 1, &v); // not a float protocol
                    d->port_event(ui, port, 8, 0, &wide);
                    d->port_event(ui, port, 0, 0, &v);
                    d->port_event(ui, port, sizeof v, 0, nullptr);
                }
            auto show = interface<LV2UI_Show_Interface>(d, LV2_UI__showInterface);
            auto resize = interface<LV2UI_Resize>(d, LV2_UI__resize);
            EXPECT_EQ(show->show(ui), 0);
            // The sizes include zero, a negative and one that cannot be sent as it is: X carries
            // widths and heights in 16 bits, so 100000 does not fit.
            for (auto size : {std::pair{0, 0}, {-5, 10}, {1, 1}, {100000, 100000}, {300, 200}})
                resize->ui_resize(ui, size.first, size.second);
            // Gives the UI a turn to act on the events and sizes above before it is cleaned up.
            interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface)->idle(ui);
            d->cleanup(ui);
        }
        // A parent that is no window: no UI rather than a crash.
        const LV2_Feature badParent = {LV2_UI__parent, reinterpret_cast<void*>(0x7ffffff0)};
        const LV2_Feature* features[] = {&badParent, nullptr};
        // X resource ids use only the low 29 bits, and 0x7ffffff0 has higher ones set, so no
        // window can have this id.
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle ui = open(d, features, &widget);
        EXPECT_EQ(ui, nullptr) << d->URI;
        // Reached with a handle only when the check above has failed; cleaning up keeps that UI
        // from living on into the next round.
        if (ui)
            d->cleanup(ui);
    }
    EXPECT_EQ(written.count, 0);
}

TEST_F(UiHost, EmbeddedItTellsItsSizeAtItsScaleAndTakesTheHostsSize)
{
    struct Case
    {
        float scale;
        int width[3], height[3]; // phaser, ext, sweep at that scale
    } cases[] = {{1.0f, {560, 360, 340}, {680, 560, 460}},
                 {2.0f, {1120, 720, 680}, {1360, 1120, 920}}};
    for (const Case& c : cases)
        for (size_t i = 0; i < descriptors.size(); ++i) {
            // Index i picks both the descriptor and its column in the size tables, so the tables
            // must follow the module's descriptor order.
            const LV2UI_Descriptor* d = descriptors[i];
            Uris uris;
            LV2_URID_Map map = {&uris, Uris::call};
            // The scale and its ids must come from the same Uris object that the UI is given
            // through the map feature, or the UI would not recognise the key.
            const LV2_Options_Option options[] = {
                {LV2_OPTIONS_INSTANCE, 0, uris.map(LV2_UI__scaleFactor), sizeof(float),
                 uris.map(LV2_ATOM__Float), &c.scale},
                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
            };
            Sizes sizes;
            LV2UI_Resize hostResize = {&sizes, Sizes::call};
            const ::Window parent = parentWindow();
            const LV2_Feature f[] = {
                {LV2_UI__parent, reinterpret_cast<void*>(parent)},
                {LV2_UI__resize, &hostResize},
                {LV2_URID__map, &map},
                {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)}};
            const LV2_Feature* features[] = {&f[0], &f[1], &f[2], &f[3], nullptr};
            LV2UI_Widget widget = nullptr;
            LV2UI_Handle ui = open(d, features, &widget);
            ASSERT_NE(ui, nullptr) << d->URI;
            ASSERT_NE(widget, nullptr);
            const std::pair<int, int> own = {c.width[i], c.height[i]};
            // Exactly one request, already scaled: the phaser asks for 560 by 680 at scale 1 and
            // 1120 by 1360 at 2. A second request, even for the same size, would fail here.
            EXPECT_EQ(sizes.asked, (std::vector<std::pair<int, int>>{own})) << d->URI;
            EXPECT_EQ(sizeOf(widget), own) << d->URI;
            // The widget is a child of the host's window.
            ::Window root, itsParent, *children = nullptr;
            unsigned int count = 0;
            // XQueryTree also allocates the list of children, which is not wanted here but has to
            // be freed.
            XQueryTree(display, ::Window(uintptr_t(widget)), &root, &itsParent, &children, &count);
            if (children)
                XFree(children);
            EXPECT_EQ(itsParent, parent);

            auto resize = interface<LV2UI_Resize>(d, LV2_UI__resize);
            // This is the UI's own resize interface, called by the host, so its first argument is
            // the UI's handle. The hostResize feature above goes the other way.
            EXPECT_EQ(resize->ui_resize(ui, 500, 400), 0);
            // The size is asked of the server while the UI idles, as the resize need not have
            // happened when ui_resize returns.
            idleUntil(d, ui, [&] { return sizeOf(widget) == std::pair{500, 400}; });
            EXPECT_EQ(sizeOf(widget), (std::pair{500, 400})) << d->URI;
            // The host resizes the window itself, as suil's wrapper does.
            XResizeWindow(display, ::Window(uintptr_t(widget)), 800, 300);
            idleUntil(d, ui, [&] { return sizeOf(widget) == std::pair{800, 300}; });
            EXPECT_EQ(sizeOf(widget), (std::pair{800, 300}));
            // The UI goes before its parent here; the opposite order has a test of its own.
            d->cleanup(ui);
            XDestroyWindow(display, parent);
        }
}

TEST_F(UiHost, AParentThatGoesFirstLeavesAUiThatCleansUp)
{
    for (const LV2UI_Descriptor* d : descriptors) {
        const ::Window parent = parentWindow();
        const LV2_Feature f = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        const LV2_Feature* features[] = {&f, nullptr};
        LV2UI_Handle ui = open(d, features);
        ASSERT_NE(ui, nullptr);
        interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface)->idle(ui);
        // Destroying a window destroys its children too, so the UI's own window goes with it while
        // the UI still holds its id.
        XDestroyWindow(display, parent);
        // Makes sure the server has destroyed both before the calls below, which are meant to meet
        // a window that is gone.
        XSync(display, False);
        const float v = 0.7f;
        // From here to cleanup, a request that names the dead window brings an X error, and Xlib's
        // default handler ends the process. Getting through the loop is therefore the check.
        d->port_event(ui, 7, sizeof v, 0, &v);
        interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface)->idle(ui);
        interface<LV2UI_Resize>(d, LV2_UI__resize)->ui_resize(ui, 300, 300);
        d->cleanup(ui);
    }
}

TEST_F(UiHost, TheWindowManagersCloseHidesATopLevelUiAndIdleSaysSo)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (const LV2UI_Descriptor* d : descriptors) {
        LV2UI_Handle ui = open(d, nullptr);
        ASSERT_NE(ui, nullptr);
        auto idle = interface<LV2UI_Idle_Interface>(d, LV2_UI__idleInterface);
        auto show = interface<LV2UI_Show_Interface>(d, LV2_UI__showInterface);
        ASSERT_EQ(show->show(ui), 0);
        // Our top-level window: the root's child named as the UI's pedal.
        ::Window root, parent, *children = nullptr, ours = 0;
        unsigned int count = 0;
        // Searched again on each round, because the window becomes viewable only some time after
        // show. Only direct children of the root are looked at, so a window manager that puts
        // windows into frames of its own would hide ours from this search.
        idleUntil(d, ui, [&] {
            XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
            for (unsigned int k = 0; k < count; ++k) {
                XWindowAttributes a;
                XGetWindowAttributes(display, children[k], &a);
                char* name = nullptr;
                // XFetchName allocates the name, which is freed after the comparison. Windows not
                // yet viewable are passed over.
                if (a.map_state == IsViewable && XFetchName(display, children[k], &name) && name) {
                    if (std::string(name).rfind("Vorna", 0) == 0)
                        ours = children[k];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
            return ours != 0;
        });
        ASSERT_NE(ours, 0u) << d->URI;
        // Not closed yet, so a non-zero result later can be put down to the message.
        EXPECT_EQ(idle->idle(ui), 0);
        // The message a window manager sends to close a window: type WM_PROTOCOLS, format 32, with
        // WM_DELETE_WINDOW as the first item. It is a request, and the window stays until its
        // owner acts.
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = ours;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(deleteWindow);
        // With an empty event mask, X delivers the event to the client that created the window,
        // which is the UI.
        XSendEvent(display, ours, False, NoEventMask, &e);
        XSync(display, False);
        int closed = 0;
        // idleUntil also calls idle between these checks and drops the result. If that call is the
        // one that meets the message, the next one must still say closed, so the UI has to keep
        // reporting it and not only once.
        idleUntil(d, ui, [&] { return (closed = idle->idle(ui)) != 0; });
        EXPECT_NE(closed, 0) << d->URI;
        XWindowAttributes a;
        // The window can still be queried, as closing unmaps it and does not destroy it; that lets
        // the same instance be shown again below.
        XGetWindowAttributes(display, ours, &a);
        EXPECT_NE(a.map_state, IsViewable);
        // Shown again, it is open again.
        EXPECT_EQ(show->show(ui), 0);
        // Show must also clear the closed state, or the host would take the UI for closed at once.
        EXPECT_EQ(idle->idle(ui), 0);
        d->cleanup(ui);
    }
}

} // namespace
