// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A screenshot of another program's window, for the tests of real hosts:
// the first window whose name (WM_NAME) contains NAME, searched from the
// root down, or the whole screen with -root, written as a PNG. It prints the
// window's size and where it is on the screen; exit 1 when no window matches.
// With WxH, it also prints where inside it the first window of that size
// below it is (an embedded UI's), and exits 1 without one.
//   vorna-test-ui-grab NAME|-root FILE [WxH]

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/ui/WindowPng.hpp"

namespace {

Window find(Display* display, Window window, const char* name)
{
    char* title = nullptr;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display, window, &title) && title != nullptr) {
        const bool match = std::strstr(title, name) != nullptr;
        XFree(title);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = find(display, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The deepest viewable window of that size below `window`: an embedded UI's
// own, inside the wrappers of the same size that a toolkit puts around it.
Window sized(Display* display, Window window, int width, int height)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            found = sized(display, children[i], width, height);
            if (found == 0 && attributes.width == width && attributes.height == height)
                found = children[i];
        }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if ((argc != 3 && argc != 4) ||
        (argc == 4 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: vorna-test-ui-grab NAME|-root FILE [WxH]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vorna-test-ui-grab: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Window window = std::strcmp(argv[1], "-root") == 0 ? root : find(display, root, argv[1]);
    int status = 1;
    if (window != 0) {
        const std::string problem = vorna::test::writeWindowPng(display, window, argv[2]);
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        if (problem.empty()) {
            std::printf("window %dx%d at %d,%d\n", attributes.width, attributes.height, x, y);
            status = 0;
            if (width > 0) {
                const Window inner = sized(display, window, width, height);
                if (inner != 0) {
                    XTranslateCoordinates(display, inner, window, 0, 0, &x, &y, &child);
                    std::printf("inner %dx%d at %d,%d\n", width, height, x, y);
                } else {
                    std::fprintf(stderr, "vorna-test-ui-grab: no %dx%d window inside\n", width,
                                 height);
                    status = 1;
                }
            }
        } else {
            std::fprintf(stderr, "vorna-test-ui-grab: %s\n", problem.c_str());
            status = 2;
        }
    } else {
        std::fprintf(stderr, "vorna-test-ui-grab: no mapped window named like '%s'\n", argv[1]);
    }
    XCloseDisplay(display);
    return status;
}
