// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small LV2 X11 UI host for the tests: it finds a plugin's X11 UI through
// lilv, embeds it in a top-level window of its own, and runs a script of
// commands against it, with real pointer events (XTest) where a user would
// click. Everything it sees comes out as one line per event, for a shell or
// Python test to compare:
//   plugin NAME        the plugin's name, first
//   ui URI             the UI was instantiated
//   request W H        the UI asked for this size (ui:resize)
//   touch PORT 1|0     the UI's ui:touch call
//   write PORT VALUE   the UI's write_function call (float ports)
//   size W H           the UI's window, asked for with `size`
//   idle-closed        the UI's idle said it was closed
//   mapped N ...       with `windows`: the mapped top-level windows' sizes
// The commands, each one argument or one line of a file (-f FILE, # comments):
//   port N V           port_event of float V on port N
//   idle K             K rounds of the UI's idle interface
//   shot FILE          the host window (or the UI's own, without a parent) as PNG
//   click X Y | dclick X Y | drag X Y DY | shift-drag X Y DY | scroll X Y N
//                      pointer events at (X, Y) in the host window's pixels;
//                      scroll N > 0 turns the wheel up (button 4), < 0 down
//   press X Y | move X Y | release
//                      a drag in parts, to look at the UI in the middle of it
//   resize W H         the host window and, through its ui:resize, the UI
//   scale S            the UI instantiated again at scale factor S
//   show | hide        through ui:showInterface
//   reopen N           the UI cleaned up and instantiated again, N times
//   defaults           port_event of each control input's default, as hosts
//                      send them when they open a UI
//   ports              a line `port INDEX SYMBOL DEFAULT MINIMUM MAXIMUM` for each
//                      control input
//   size | windows | echo TEXT
// Options: --scale S, --rate R, --bare (offer no optional feature: no parent,
// no resize, no touch, no options, no URID map), --ui URI (one UI of several).
//   vorna-test-x11-host [OPTIONS] PLUGIN_URI [-f FILE] [COMMAND...]
// The plugins are found on LV2_PATH, as every lilv host finds them.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include "tests/ui/WindowPng.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "vorna-test-x11-host: %s\n", what.c_str());
    std::exit(2);
}

struct Uris
{
    std::vector<std::string> names;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<Uris*>(handle);
        if (uri == nullptr)
            return 0;
        for (size_t i = 0; i < self->names.size(); ++i)
            if (self->names[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        self->names.emplace_back(uri);
        return static_cast<LV2_URID>(self->names.size());
    }
    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto* self = static_cast<Uris*>(handle);
        return urid >= 1 && urid <= self->names.size() ? self->names[urid - 1].c_str() : nullptr;
    }
};

class Host
{
public:
    Host(int argc, char** argv);
    ~Host();
    void run();

private:
    void findUi(const std::string& pluginUri, const std::string& uiUri);
    void openWindow();
    void instantiate();
    void cleanup();
    void idle(int rounds);
    void pump();
    void command(const std::string& line);
    void pointerTo(int x, int y);
    void button(unsigned which, bool down);
    void shot(const std::string& file);
    Window uiWindow() const { return reinterpret_cast<Window>(widget_); }
    Window target() const;

    static void writeFunction(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format,
                              const void* buffer);
    static int requestSize(LV2UI_Feature_Handle, int width, int height);
    static void touch(LV2UI_Feature_Handle, uint32_t port, bool grabbed);

    float scale_ = 1.0f;
    float rate_ = 48000.0f;
    bool bare_ = false;
    Uris uris_;
    LilvWorld* world_ = nullptr;
    std::string uiUri_, binary_, bundle_, pluginUri_;
    void* module_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    const LV2UI_Show_Interface* show_ = nullptr;
    const LV2UI_Resize* uiResize_ = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_ = 64, height_ = 64;
    std::vector<std::string> commands_;
    std::vector<std::pair<uint32_t, float>> defaults_;
    std::vector<std::string> portLines_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    LV2_Options_Option options_[3]{};
    LV2_Feature features_[7]{};
    bool mapped_ = false;
};

Host::Host(int argc, char** argv)
{
    std::vector<std::string>& commands = commands_;
    std::string pluginUri, uiUri, script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc)
            scale_ = std::strtof(argv[++i], nullptr);
        else if (arg == "--rate" && i + 1 < argc)
            rate_ = std::strtof(argv[++i], nullptr);
        else if (arg == "--ui" && i + 1 < argc)
            uiUri = argv[++i];
        else if (arg == "--bare")
            bare_ = true;
        else if (arg == "-f" && i + 1 < argc)
            script = argv[++i];
        else if (pluginUri.empty())
            pluginUri = arg;
        else
            commands.push_back(arg);
    }
    if (pluginUri.empty())
        die("usage: vorna-test-x11-host [--scale S] [--rate R] [--bare] [--ui URI] PLUGIN_URI [-f "
            "FILE] [COMMAND...]");
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in)
            die("cannot read " + script);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.find_first_not_of(" \t") != std::string::npos &&
                line[line.find_first_not_of(" \t")] != '#')
                lines.push_back(line);
        commands.insert(commands.begin(), lines.begin(), lines.end());
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        die("no X display (DISPLAY is not set, or its server is not running)");
    int event, error, major, minor;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        die("the X server has no XTest extension");
    findUi(pluginUri, uiUri);
    if (!bare_)
        openWindow();
    instantiate();
}

Host::~Host()
{
    cleanup();
    if (module_ != nullptr)
        dlclose(module_);
    if (window_ != 0)
        XDestroyWindow(display_, window_);
    if (display_ != nullptr)
        XCloseDisplay(display_);
    if (world_ != nullptr)
        lilv_world_free(world_);
}

void Host::findUi(const std::string& pluginUri, const std::string& uiUri)
{
    pluginUri_ = pluginUri;
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    LilvNode* uri = lilv_new_uri(world_, pluginUri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin == nullptr)
        die("no plugin " + pluginUri + " on LV2_PATH");
    LilvNode* name = lilv_plugin_get_name(plugin);
    std::cout << "plugin " << (name != nullptr ? lilv_node_as_string(name) : "") << std::endl;
    lilv_node_free(name);
    LilvNode* control = lilv_new_uri(world_, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNode *value = nullptr, *minimum = nullptr, *maximum = nullptr;
        if (lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input))
            lilv_port_get_range(plugin, port, &value, &minimum, &maximum);
        if (value != nullptr) {
            defaults_.emplace_back(i, lilv_node_as_float(value));
            std::ostringstream line;
            line << "port " << i << ' ' << lilv_node_as_string(lilv_port_get_symbol(plugin, port))
                 << ' ' << lilv_node_as_float(value) << ' '
                 << (minimum != nullptr ? lilv_node_as_float(minimum) : 0.0f) << ' '
                 << (maximum != nullptr ? lilv_node_as_float(maximum) : 1.0f);
            portLines_.push_back(line.str());
        }
        lilv_node_free(value);
        lilv_node_free(minimum);
        lilv_node_free(maximum);
    }
    lilv_node_free(control);
    lilv_node_free(input);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    LilvNode* x11 = lilv_new_uri(world_, LV2_UI__X11UI);
    LILV_FOREACH(uis, i, uis)
    {
        const LilvUI* ui = lilv_uis_get(uis, i);
        std::string thisUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        if (!lilv_ui_is_a(ui, x11) || (!uiUri.empty() && thisUri != uiUri))
            continue;
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        uiUri_ = thisUri;
        binary_ = binary;
        bundle_ = bundle;
        lilv_free(binary);
        lilv_free(bundle);
        break;
    }
    lilv_node_free(x11);
    lilv_uis_free(uis);
    if (uiUri_.empty())
        die("plugin " + pluginUri + " declares no X11 UI" + (uiUri.empty() ? "" : " " + uiUri));
    module_ = dlopen(binary_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr)
        die(std::string("cannot load the UI: ") + dlerror());
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module_, "lv2ui_descriptor"));
    if (entry == nullptr)
        die(binary_ + " exports no lv2ui_descriptor");
    for (uint32_t i = 0; (descriptor_ = entry(i)) != nullptr; ++i)
        if (uiUri_ == descriptor_->URI)
            break;
    if (descriptor_ == nullptr)
        die(binary_ + " has no descriptor for " + uiUri_);
}

void Host::openWindow()
{
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    window_ =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display_, window_, "vorna-test-x11-host");
    // The UI creates its window inside this one on a connection of its own.
    XSync(display_, False);
}

void Host::instantiate()
{
    // The features live as long as the host: a UI may keep any of them.
    map_ = {&uris_, Uris::map};
    unmap_ = {&uris_, Uris::unmap};
    resize_ = {this, requestSize};
    touch_ = {this, touch};
    const LV2_URID floatType = Uris::map(&uris_, "http://lv2plug.in/ns/ext/atom#Float");
    options_[0] = {LV2_OPTIONS_INSTANCE, 0,         Uris::map(&uris_, LV2_UI__scaleFactor),
                   sizeof(float),        floatType, &scale_};
    options_[1] = {LV2_OPTIONS_INSTANCE, 0,         Uris::map(&uris_, LV2_PARAMETERS__sampleRate),
                   sizeof(float),        floatType, &rate_};
    options_[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    LV2_Feature* all = features_;
    all[0] = {LV2_URID__map, &map_};
    all[1] = {LV2_URID__unmap, &unmap_};
    all[2] = {LV2_UI__parent, reinterpret_cast<void*>(window_)};
    all[3] = {LV2_UI__resize, &resize_};
    all[4] = {LV2_UI__touch, &touch_};
    all[5] = {LV2_OPTIONS__options, options_};
    all[6] = {LV2_UI__idleInterface, nullptr};
    std::vector<const LV2_Feature*> features;
    if (!bare_)
        for (LV2_Feature& feature : features_)
            features.push_back(&feature);
    features.push_back(nullptr);
    handle_ = descriptor_->instantiate(descriptor_, pluginUri_.c_str(), bundle_.c_str(),
                                       writeFunction, this, &widget_, features.data());
    if (handle_ == nullptr)
        die("the UI did not instantiate");
    if (descriptor_->extension_data != nullptr) {
        idle_ = static_cast<const LV2UI_Idle_Interface*>(
            descriptor_->extension_data(LV2_UI__idleInterface));
        show_ = static_cast<const LV2UI_Show_Interface*>(
            descriptor_->extension_data(LV2_UI__showInterface));
        uiResize_ = static_cast<const LV2UI_Resize*>(descriptor_->extension_data(LV2_UI__resize));
    }
    if (window_ != 0 && !mapped_) {
        mapped_ = true;
        XMapRaised(display_, window_);
        XSync(display_, False);
        for (XEvent event;;) {
            XWindowEvent(display_, window_, StructureNotifyMask, &event);
            if (event.type == MapNotify)
                break;
        }
    }
    std::cout << "ui " << uiUri_ << std::endl;
}

void Host::cleanup()
{
    if (handle_ != nullptr)
        descriptor_->cleanup(handle_);
    handle_ = nullptr;
    widget_ = nullptr;
    idle_ = nullptr;
    show_ = nullptr;
    uiResize_ = nullptr;
}

void Host::writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                         const void* buffer)
{
    (void)controller;
    if (format == 0 && size == sizeof(float) && buffer != nullptr) {
        float value;
        std::memcpy(&value, buffer, sizeof value);
        std::printf("write %u %.9g\n", port, static_cast<double>(value));
    } else {
        std::printf("write %u format %u size %u\n", port, format, size);
    }
    std::fflush(stdout);
}

int Host::requestSize(LV2UI_Feature_Handle handle, int width, int height)
{
    auto* self = static_cast<Host*>(handle);
    std::printf("request %d %d\n", width, height);
    std::fflush(stdout);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return 1;
    self->width_ = width;
    self->height_ = height;
    if (self->window_ != 0) {
        XResizeWindow(self->display_, self->window_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XFlush(self->display_);
    }
    return 0;
}

void Host::touch(LV2UI_Feature_Handle, uint32_t port, bool grabbed)
{
    std::printf("touch %u %d\n", port, grabbed ? 1 : 0);
    std::fflush(stdout);
}

// Our own window's events are read and dropped; the X server delivers the
// UI's to its own connection.
void Host::pump()
{
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

void Host::idle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        pump();
        if (idle_ != nullptr && handle_ != nullptr && idle_->idle(handle_) != 0) {
            std::cout << "idle-closed" << std::endl;
            idle_ = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Where the pointer's coordinates and the screenshots are taken: the host's
// window, or without one the UI's own, which a UI that made its window on
// `show` may not have handed over as its widget: then the one top-level
// window that is mapped.
Window Host::target() const
{
    if (window_ != 0)
        return window_;
    if (uiWindow() != 0)
        return uiWindow();
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

void Host::pointerTo(int x, int y)
{
    Window target = this->target();
    int rootX = x, rootY = y;
    Window child;
    if (target != 0)
        XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XSync(display_, False);
    idle(3);
}

void Host::button(unsigned which, bool down)
{
    XTestFakeButtonEvent(display_, which, down ? True : False, CurrentTime);
    XSync(display_, False);
    idle(3);
}

void Host::shot(const std::string& file)
{
    Window target = this->target();
    if (target == 0)
        die("shot: no window to take");
    const std::string problem = vorna::test::writeWindowPng(display_, target, file);
    if (!problem.empty())
        die("shot: " + problem);
}

void Host::command(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    auto number = [&](const char* what) {
        double value;
        if (!(words >> value))
            die("'" + line + "': " + what + " missing");
        return value;
    };
    if (name == "port") {
        const auto port = static_cast<uint32_t>(number("port"));
        const auto value = static_cast<float>(number("value"));
        if (descriptor_->port_event != nullptr)
            descriptor_->port_event(handle_, port, sizeof value, 0, &value);
    } else if (name == "defaults") {
        for (auto [port, value] : defaults_)
            if (descriptor_->port_event != nullptr)
                descriptor_->port_event(handle_, port, sizeof value, 0, &value);
    } else if (name == "ports") {
        for (const auto& portLine : portLines_)
            std::cout << portLine << std::endl;
    } else if (name == "press" || name == "move") {
        const int x = static_cast<int>(number("x")), y = static_cast<int>(number("y"));
        pointerTo(x, y);
        if (name == "press")
            button(1, true);
    } else if (name == "release") {
        button(1, false);
        idle(5);
    } else if (name == "idle") {
        idle(static_cast<int>(number("rounds")));
    } else if (name == "shot") {
        std::string file;
        words >> file;
        idle(2);
        shot(file);
    } else if (name == "click" || name == "dclick") {
        const int x = static_cast<int>(number("x")), y = static_cast<int>(number("y"));
        pointerTo(x, y);
        for (int i = 0; i < (name == "dclick" ? 2 : 1); ++i) {
            button(1, true);
            button(1, false);
        }
        idle(5);
    } else if (name == "drag" || name == "shift-drag") {
        const int x = static_cast<int>(number("x")), y = static_cast<int>(number("y"));
        const int dy = static_cast<int>(number("dy"));
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        const bool fine = name == "shift-drag";
        pointerTo(x, y);
        if (fine) {
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
            idle(2);
        }
        button(1, true);
        // In steps of 4 pixels, as a hand moves, each seen by the UI's idle.
        const int steps = (std::abs(dy) + 3) / 4;
        for (int i = 1; i <= steps; ++i)
            pointerTo(x, y + dy * i / steps);
        button(1, false);
        if (fine)
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        idle(5);
    } else if (name == "scroll") {
        const int x = static_cast<int>(number("x")), y = static_cast<int>(number("y"));
        const int clicks = static_cast<int>(number("clicks"));
        pointerTo(x, y);
        for (int i = 0; i < std::abs(clicks); ++i) {
            button(clicks > 0 ? 4 : 5, true);
            button(clicks > 0 ? 4 : 5, false);
        }
        idle(5);
    } else if (name == "resize") {
        const int width = static_cast<int>(number("width")),
                  height = static_cast<int>(number("height"));
        width_ = width;
        height_ = height;
        if (window_ != 0)
            XResizeWindow(display_, window_, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        if (uiResize_ != nullptr)
            uiResize_->ui_resize(handle_, width, height);
        idle(10);
    } else if (name == "scale") {
        scale_ = static_cast<float>(number("scale"));
        cleanup();
        instantiate();
        idle(5);
    } else if (name == "reopen") {
        const int times = static_cast<int>(number("times"));
        for (int i = 0; i < times; ++i) {
            cleanup();
            instantiate();
            idle(2);
        }
    } else if (name == "show" || name == "hide") {
        if (show_ == nullptr)
            die("the UI offers no ui:showInterface");
        if (name == "show" ? show_->show(handle_) : show_->hide(handle_))
            std::cout << name << "-failed" << std::endl;
        idle(5);
    } else if (name == "size") {
        idle(2);
        Window root;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        if (uiWindow() != 0)
            XGetGeometry(display_, uiWindow(), &root, &x, &y, &width, &height, &border, &depth);
        std::cout << "size " << width << ' ' << height << std::endl;
    } else if (name == "windows") {
        idle(2);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        std::ostringstream sizes;
        int mapped = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                ++mapped;
                sizes << ' ' << attributes.width << 'x' << attributes.height;
            }
        }
        if (children != nullptr)
            XFree(children);
        std::cout << "mapped " << mapped << sizes.str() << std::endl;
    } else if (name == "echo") {
        std::string rest;
        std::getline(words, rest);
        std::cout << rest.substr(rest.find_first_not_of(' ') == std::string::npos
                                     ? rest.size()
                                     : rest.find_first_not_of(' '))
                  << std::endl;
    } else {
        die("unknown command '" + line + "'");
    }
}

void Host::run()
{
    idle(5);
    for (const auto& line : commands_)
        command(line);
}

} // namespace

int main(int argc, char** argv)
{
    Host host(argc, argv);
    host.run();
    return 0;
}
