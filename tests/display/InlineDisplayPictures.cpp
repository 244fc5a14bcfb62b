// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The inline display's pictures as Ardour gets them: each plugin run for a
// known time with known settings, then render at a strip's size, written as
// binary PPM files (the pictures are opaque) into the folder given, for
// check-pictures.sh to compare with the committed ones.
//   vorna-display-pictures FOLDER

#include "tests/display/DisplayHost.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using DisplayHost::Host;

struct Case
{
    const char* name;
    SweepHost::Plugin plugin;
    uint64_t frames; // run in blocks of 512 from the song's start at 120 BPM
    uint32_t w, maxH;
    std::function<void(Host&)> set;
};

bool write(const std::string& path, const DisplayHost::Picture& p)
{
    FILE* const f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (const uint32_t pixel : p.pixels) {
        // Opaque: the premultiplied colours are the colours.
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorna-display-pictures FOLDER\n");
        return 2;
    }
    using PhaserPorts::Port;
    const Case cases[] = {
        {"phaser", SweepHost::vornaPhaser, 24000, 160, 90, [](Host&) {}},
        {"phaser-later", SweepHost::vornaPhaser, 60000, 160, 90, [](Host&) {}},
        {"phaser-stereo", SweepHost::vornaPhaser, 30000, 300, 200,
         [](Host& h) {
             h.phaserControl(Port::phase) = 90.0f;
             h.phaserControl(Port::color) = 0.0f;
             h.phaserControl(Port::depth) = 90.0f;
         }},
        {"phaser-bypassed", SweepHost::vornaPhaser, 24000, 160, 90,
         [](Host& h) { h.phaserControl(Port::enable) = 0.0f; }},
        {"sweep", SweepHost::audioPlugin, 33600, 160, 90, [](Host&) {}},
        {"sweep-triangle", SweepHost::audioPlugin, 50000, 300, 200,
         [](Host& h) {
             h.instance().control(SweepHost::shape) = 2.0f;
             h.instance().control(SweepHost::centre) = 40.0f;
             h.instance().control(SweepHost::depth) = 50.0f;
         }},
        {"sweep-cv-sine", SweepHost::cvPlugin, 70000, 160, 90,
         [](Host& h) { h.instance().control(SweepHost::shape) = 3.0f; }},
    };
    for (const Case& c : cases) {
        Host h(c.plugin, 48000.0, 512);
        c.set(h);
        h.instance().activate();
        for (uint64_t done = 0; done < c.frames; done += 512)
            h.instance().run(uint32_t(std::min<uint64_t>(512, c.frames - done)));
        const DisplayHost::ImageSurface* s = h.render(c.w, c.maxH);
        const std::string path = std::string(argv[1]) + "/" + c.name + ".ppm";
        if (s == nullptr || !write(path, DisplayHost::copy(*s))) {
            std::fprintf(stderr, "vorna-display-pictures: %s: no picture written\n", c.name);
            return 1;
        }
    }
    return 0;
}
