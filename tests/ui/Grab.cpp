// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A screenshot of another program's window, for the tests of real hosts:
// the first window whose name (WM_NAME) contains NAME, searched from the
// root down, or the whole screen with -root, written as a PNG. It prints the
// window's size and where it is on the screen; exit 1 when no window matches.
//   vorna-test-ui-grab NAME|-root FILE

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorna-test-ui-grab NAME|-root FILE\n");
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
