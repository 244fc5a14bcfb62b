// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The UI module's LV2 side: three X11 UIs, one per pedal (ui/Layouts.cpp), on
// the window layer. Every feature is optional: without ui:parent the UI is a
// top-level window that ui:showInterface shows; without ui:touch, urid:map or
// the options, it draws at scale 1 and writes values alone. Whatever a host
// passes is checked before it is used.
#include "ui/Pedal.hpp"
#include "window/Window.hpp"

#include "lv2/atom/atom.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

using VornaUi::Layout;
using VornaUi::Pedal;

// Scales outside this are taken as a host's mistake.
constexpr float minScale = 0.5f, maxScale = 4.0f;
// The rate at which the pictures compute the response when the host names none.
constexpr double defaultRate = 48000.0;
// A host's options list ends with a zero key; a list without one ends here.
constexpr int maxOptions = 256;

struct Host
{
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;
    const LV2UI_Resize* resize = nullptr;
    void* parent = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
};

class Ui
{
public:
    Ui(const Layout& layout, const Host& host, double scale, double rate)
        : fHost(host), fPedal(layout, hostSide(), scale, rate), fTitle(layout.title)
    {
    }

    // The window now for an embedded UI, at show for a top-level one.
    bool open()
    {
        if (fWindow)
            return true;
        fWindow = VornaWindow::Window::create(fPedal, reinterpret_cast<uintptr_t>(fHost.parent),
                                              fPedal.scaledWidth(), fPedal.scaledHeight(), fTitle);
        return fWindow != nullptr;
    }

    LV2UI_Widget widget() const
    {
        return fWindow ? reinterpret_cast<LV2UI_Widget>(uintptr_t(fWindow->id())) : nullptr;
    }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof(float) || !buffer)
            return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        fPedal.setPortValue(port, value);
        refresh();
    }

    int idle()
    {
        if (fWindow) {
            fWindow->processEvents();
            if (fPedal.dirty) {
                fWindow->redraw();
                fWindow->processEvents();
            }
            if (fPedal.closedByUser) {
                fPedal.closedByUser = false;
                fClosed = true;
            }
        }
        return fClosed ? 1 : 0;
    }

    int show()
    {
        if (!open())
            return 1;
        fClosed = false;
        fWindow->show();
        fWindow->processEvents();
        return 0;
    }

    int hide()
    {
        if (fWindow)
            fWindow->hide();
        return 0;
    }

    int resize(int width, int height)
    {
        if (!fWindow || width <= 0 || height <= 0)
            return 1;
        fWindow->resize(width, height);
        return 0;
    }

    void tellHostSize()
    {
        if (fHost.resize && fHost.resize->ui_resize)
            fHost.resize->ui_resize(fHost.resize->handle, fPedal.scaledWidth(),
                                    fPedal.scaledHeight());
    }

private:
    VornaUi::HostSide hostSide()
    {
        VornaUi::HostSide side;
        side.context = this;
        side.write = [](void* context, uint32_t port, float value) {
            const Host& host = static_cast<Ui*>(context)->fHost;
            if (host.write)
                host.write(host.controller, port, sizeof value, 0, &value);
        };
        side.touch = [](void* context, uint32_t port, bool grabbed) {
            const Host& host = static_cast<Ui*>(context)->fHost;
            if (host.touch && host.touch->touch)
                host.touch->touch(host.touch->handle, port, grabbed);
        };
        return side;
    }

    // Drawn at the next idle, once for however many values came in between.
    void refresh()
    {
        if (fPedal.dirty && fWindow)
            fWindow->redraw();
    }

    Host fHost;
    Pedal fPedal; // declared before the window, which calls it until it goes

    const char* fTitle;
    std::unique_ptr<VornaWindow::Window> fWindow;
    bool fClosed = false;
};

Host readFeatures(const LV2_Feature* const* features)
{
    Host host;
    if (!features)
        return host;
    for (int i = 0; features[i]; ++i) {
        const LV2_Feature* f = features[i];
        if (!f->URI || !f->data) {
            continue;
        }
        if (std::strcmp(f->URI, LV2_UI__parent) == 0)
            host.parent = f->data;
        else if (std::strcmp(f->URI, LV2_UI__resize) == 0)
            host.resize = static_cast<const LV2UI_Resize*>(f->data);
        else if (std::strcmp(f->URI, LV2_UI__touch) == 0)
            host.touch = static_cast<const LV2UI_Touch*>(f->data);
        else if (std::strcmp(f->URI, LV2_URID__map) == 0)
            host.map = static_cast<const LV2_URID_Map*>(f->data);
        else if (std::strcmp(f->URI, LV2_OPTIONS__options) == 0)
            host.options = static_cast<const LV2_Options_Option*>(f->data);
    }
    if (host.map && !host.map->map)
        host.map = nullptr;
    return host;
}

// A float option of the instance, by its key's URI; false when the host gives
// none, or gives it as another type or size.
bool floatOption(const Host& host, const char* uri, float& out)
{
    if (!host.map || !host.options)
        return false;
    const LV2_URID key = host.map->map(host.map->handle, uri);
    const LV2_URID floatType = host.map->map(host.map->handle, LV2_ATOM__Float);
    const LV2_URID doubleType = host.map->map(host.map->handle, LV2_ATOM__Double);
    if (!key)
        return false;
    for (int i = 0; i < maxOptions; ++i) {
        const LV2_Options_Option& o = host.options[i];
        if (o.key == 0 && o.value == nullptr)
            break;
        if (o.key != key || !o.value || o.context != LV2_OPTIONS_INSTANCE)
            continue;
        if (o.type == floatType && o.size == sizeof(float)) {
            std::memcpy(&out, o.value, sizeof out);
            return std::isfinite(out);
        }
        if (doubleType && o.type == doubleType && o.size == sizeof(double)) {
            double d;
            std::memcpy(&d, o.value, sizeof d);
            out = float(d);
            return std::isfinite(d);
        }
    }
    return false;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (widget)
        *widget = nullptr;
    const Layout* layout = descriptor ? VornaUi::layoutFor(descriptor->URI) : nullptr;
    if (!layout)
        return nullptr;
    Host host = readFeatures(features);
    host.write = write;
    host.controller = controller;
    float scale = 1.0f;
    if (floatOption(host, LV2_UI__scaleFactor, scale))
        scale = scale < minScale ? minScale : scale > maxScale ? maxScale : scale;
    else
        scale = 1.0f;
    float rate = float(defaultRate);
    if (!floatOption(host, LV2_PARAMETERS__sampleRate, rate) || !(rate >= 1000.0f) || rate > 1e7f)
        rate = float(defaultRate);

    auto* ui = new (std::nothrow) Ui(*layout, host, scale, rate);
    if (!ui)
        return nullptr;
    if (host.parent) {
        if (!ui->open()) {
            delete ui;
            return nullptr;
        }
        if (widget)
            *widget = ui->widget();
    }
    ui->tellHostSize();
    return ui;
}

void cleanup(LV2UI_Handle handle)
{
    delete static_cast<Ui*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    if (handle)
        static_cast<Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle)
{
    return handle ? static_cast<Ui*>(handle)->idle() : 1;
}
int show(LV2UI_Handle handle)
{
    return handle ? static_cast<Ui*>(handle)->show() : 1;
}
int hide(LV2UI_Handle handle)
{
    return handle ? static_cast<Ui*>(handle)->hide() : 1;
}

// The host calls this one with the UI's handle, as it does the other
// interfaces of the UI's extension data.
int resize(LV2UI_Feature_Handle handle, int width, int height)
{
    return handle ? static_cast<Ui*>(handle)->resize(width, height) : 1;
}

const LV2UI_Idle_Interface idleInterface = {idle};
const LV2UI_Show_Interface showInterface = {show, hide};
const LV2UI_Resize resizeInterface = {nullptr, resize};

const void* extensionData(const char* uri)
{
    if (!uri)
        return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0)
        return &showInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptors[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser#ui", instantiate, cleanup, portEvent, extensionData},
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui", instantiate, cleanup, portEvent,
     extensionData},
    {"http://vorna-audio.org/lv2/vorna-sweep#ui", instantiate, cleanup, portEvent, extensionData},
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index)
{
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : nullptr;
}
