// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What a pointer does to the pedals' controls, and what goes to the host for
// it: the values and the touch notifications around them, in order. The pedal
// is driven with the window layer's events directly (tests/ui sends real X
// events through a host), and drawn into a Cairo image, without a display.
#include "ui/Pedal.hpp"

#include "tests/ui-module/FontCaches.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using VornaUi::Layout;
using VornaUi::Pedal;
using VornaWindow::Pointer;

// Keys for VornaUi::layoutFor, which must match in full: the layout test expects the phaser's URI
// without its "#ui" to find nothing.
const char* const extUi = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui";
const char* const phaserUi = "http://vorna-audio.org/lv2/vorna-phaser#ui";
const char* const sweepUi = "http://vorna-audio.org/lv2/vorna-sweep#ui";

// Everything the pedal sent the host, as "touch 7 on", "write 7 85", "touch 7 off".
struct Recorder
{
    // Texts in the order the calls arrived, so a test can compare a whole gesture, touches and
    // values together, with one vector.
    std::vector<std::string> calls;
    // The same values unformatted, as the text keeps only six significant digits. Clearing calls
    // does not clear this, so its size counts the writes since the Recorder was made.
    std::vector<float> written;

    // The returned HostSide holds a plain pointer to this Recorder, so the Recorder must stay
    // where it is and outlive the pedal that uses it. The tests declare it before the pedal, which
    // is then destroyed first.
    VornaUi::HostSide side()
    {
        VornaUi::HostSide s;
        s.context = this;
        // Neither callback captures anything: the recorder is recovered from the context argument
        // set above.
        s.write = [](void* c, uint32_t port, float value) {
            auto* r = static_cast<Recorder*>(c);
            char text[64];
            // %g prints 85.0f as "85", without trailing zeros; the expected strings depend on
            // that.
            std::snprintf(text, sizeof text, "write %u %g", port, value);
            r->calls.push_back(text);
            r->written.push_back(value);
        };
        s.touch = [](void* c, uint32_t port, bool grabbed) {
            static_cast<Recorder*>(c)->calls.push_back("touch " + std::to_string(port) +
                                                       (grabbed ? " on" : " off"));
        };
        return s;
    }
};

// Finds a control by its port, not by its place in the list, so a layout may reorder its controls
// without changing the tests. The reference points into the layout.
const VornaUi::Control& control(const Layout& layout, uint32_t port)
{
    for (const auto& c : layout.controls)
        if (c.port == port)
            return c;
    // A port without a control ends the test with an exception that names it, rather than giving a
    // reference to nothing.
    throw std::runtime_error("no control at port " + std::to_string(port));
}

// Motion carries button 0, press and release carry button 1. The double-click flag is passed in,
// as no real timing is involved.
Pointer event(Pointer::Kind kind, double x, double y, bool shift = false, bool doubleClick = false)
{
    Pointer p;
    p.kind = kind;
    p.button = kind == Pointer::Kind::Motion ? 0 : 1;
    p.x = x;
    p.y = y;
    p.shift = shift;
    p.doubleClick = doubleClick;
    return p;
}

struct Fixture : ::testing::Test
{
    // Dereferenced while the fixture is built, so the tests in it depend on the ext layout being
    // found.
    const Layout& ext = *VornaUi::layoutFor(extUi);
    // GoogleTest builds a new fixture for each test, so the log starts empty. Tests that loop over
    // cases or drive a second layout make Recorders of their own.
    Recorder host;

    // The centre of a knob's face, in the window's pixels at `scale`.
    static void knobCentre(const VornaUi::Control& c, double scale, double& x, double& y)
    {
        // The offset is added before scaling, because a control's place is in unscaled layout
        // units: one at (10, 20) has its centre at (120, 116) when the scale is 2.
        x = (c.x + 50) * scale;
        y = (c.y + 38) * scale;
    }
    // A positive dy drags upwards: window y grows downwards, hence y - dy. The scale only places
    // the press; dy is in window pixels as given. Shift is set on the motion and release but not
    // on the press, so the pedal has to read it while the drag is under way.
    void drag(Pedal& pedal, uint32_t port, double dy, bool shift = false, double scale = 1.0)
    {
        double x, y;
        knobCentre(control(pedal.layout(), port), scale, x, y);
        pedal.pointer(event(Pointer::Kind::Press, x, y));
        pedal.pointer(event(Pointer::Kind::Motion, x, y - dy, shift));
        pedal.pointer(event(Pointer::Kind::Release, x, y - dy, shift));
    }
};

TEST(PedalLayouts, EachUiHasOneLayoutAndItsControlsAreWithinIt)
{
    for (const char* uri : {extUi, phaserUi, sweepUi}) {
        const Layout* layout = VornaUi::layoutFor(uri);
        // Must be an ASSERT, as the lines below dereference the layout.
        ASSERT_NE(layout, nullptr) << uri;
        EXPECT_STREQ(layout->uri, uri);
        for (const auto& c : layout->controls) {
            // Ports count from 0, so a port equal to portCount is already outside.
            EXPECT_LT(c.port, layout->portCount) << uri << " " << c.label;
            EXPECT_GE(c.defaultValue, c.minimum) << c.label;
            EXPECT_LE(c.defaultValue, c.maximum) << c.label;
            EXPECT_GE(c.x, 0) << c.label;
            // Edges may touch: in a layout 360 wide, a control at x = 294 just fits, as 294 + 66 =
            // 360.
            EXPECT_LE(c.x + 66, layout->width) << c.label;
            EXPECT_LE(c.y + 66, layout->height) << c.label;
        }
    }
    EXPECT_EQ(VornaUi::layoutFor("http://vorna-audio.org/lv2/vorna-phaser"), nullptr);
    EXPECT_EQ(VornaUi::layoutFor(nullptr), nullptr);
}

TEST_F(Fixture, ADragTurnsTheKnobBetweenTouchesAndShiftMakesItFine)
{
    struct Case
    {
        double dy;
        bool shift;
        float expected; // Feedback depth, from its default 75 of 0..99 (whole numbers)
    } cases[] = {
        {20, false, 85},   // 20 px of 200: a tenth of the travel
        {-20, false, 65},  // down turns it down
        {20, true, 76},    // Shift: a hundredth
        {1000, false, 99}, // stops at the end
        {-1000, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh recorder and pedal for each case, so that each drag starts from the default 75
        // and not from where the last one ended.
        Recorder recorder;
        Pedal pedal(ext, recorder.side(), 1.0, 48000);
        drag(pedal, 7, c.dy, c.shift);
        // At least a grab, one write and a release. Stopping here also keeps front() and back()
        // below off empty vectors.
        ASSERT_GE(recorder.calls.size(), 3u) << c.dy;
        EXPECT_EQ(recorder.calls.front(), "touch 7 on");
        EXPECT_EQ(recorder.calls.back(), "touch 7 off");
        // The number of writes is left open; what matters is that nothing but writes to port 7
        // stands between the two touches.
        for (size_t i = 1; i + 1 < recorder.calls.size(); ++i)
            EXPECT_EQ(recorder.calls[i].rfind("write 7 ", 0), 0u) << recorder.calls[i];
        // 20 px gives 75 + 99 * 20 / 200 = 84.9, rounded to 85; with Shift 75 + 0.99 = 75.99,
        // rounded to 76. Whole numbers are exact in a float, so plain equality holds.
        EXPECT_EQ(recorder.written.back(), c.expected) << c.dy << (c.shift ? " shift" : "");
        EXPECT_EQ(pedal.portValue(7), c.expected);
    }
}

TEST_F(Fixture, TheWheelStepsAKnobAndADoubleClickReturnsItToItsDefault)
{
    Pedal pedal(ext, host.side(), 1.0, 48000);
    double x, y;
    knobCentre(control(ext, 7), 1.0, x, y);
    // A wheel step has no press or release of its own, so this one call must send the whole
    // gesture. A fiftieth of 99 is 1.98, and 76.98 rounds to 77.
    pedal.scroll(x, y, 1, false);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 7 on", "write 7 77", "touch 7 off"}));
    host.calls.clear();
    pedal.scroll(x, y, -1, true); // fine, yet a whole-number control moves by one
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 7 on", "write 7 76", "touch 7 off"}));
    host.calls.clear();
    // A logarithmic knob steps by a ratio: Fb bass cut from 500 Hz.
    knobCentre(control(ext, 8), 1.0, x, y);
    pedal.scroll(x, y, 1, false);
    // Only calls was cleared, so the two writes to port 7 are still counted here.
    ASSERT_EQ(host.written.size(), 3u);
    // The step is the same fiftieth of the travel, but as a power of the range's ratio of 500: 500
    // * 1.1323 is about 566.2 Hz.
    EXPECT_NEAR(host.written.back(), 500 * std::pow(500.0, 0.02), 0.01);
    host.calls.clear();

    knobCentre(control(ext, 7), 1.0, x, y);
    // A click without motion: it touches and lets go, but writes nothing.
    pedal.pointer(event(Pointer::Kind::Press, x, y));
    pedal.pointer(event(Pointer::Kind::Release, x, y));
    pedal.pointer(event(Pointer::Kind::Press, x, y, false, true));
    // No drag follows the double-click's press.
    pedal.pointer(event(Pointer::Kind::Motion, x, y - 50));
    pedal.pointer(event(Pointer::Kind::Release, x, y - 50));
    // The single write shows that the motion after the double-click was ignored; as a drag, 50 px
    // would have been a quarter of the travel.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 7 on", "touch 7 off", "touch 7 on",
                                                    "write 7 75", "touch 7 off"}));
    EXPECT_EQ(pedal.portValue(7), 75);
}

TEST_F(Fixture, SwitchesFootswitchAndListsSetTheirPortsBetweenTouches)
{
    Pedal pedal(ext, host.side(), 1.0, 48000);
    const auto& color = control(ext, 6);
    // No release is sent in this test, so the complete touch, write, touch sequences below must
    // come from the presses alone.
    pedal.pointer(event(Pointer::Kind::Press, color.x + 24, color.y + 30));
    const auto& foot = control(ext, 5);
    pedal.pointer(event(Pointer::Kind::Press, foot.x + 33, foot.y + 33));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 6 on", "write 6 0", "touch 6 off",
                                                    "touch 5 on", "write 5 0", "touch 5 off"}));

    Recorder sweepHost;
    const Layout& sweep = *VornaUi::layoutFor(sweepUi);
    Pedal sweepPedal(sweep, sweepHost.side(), 1.0, 48000);
    const auto& shape = control(sweep, 2);
    // The third row: Triangle.
    sweepPedal.pointer(event(Pointer::Kind::Press, shape.x + 40, shape.y + 20 + 17 * 2.5));
    const auto& sync = control(sweep, 3);
    sweepPedal.pointer(event(Pointer::Kind::Press, sync.x + 40, sync.y + 20 + 17 * 1.5));
    EXPECT_EQ(sweepHost.calls,
              (std::vector<std::string>{"touch 2 on", "write 2 2", "touch 2 off", "touch 3 on",
                                        "write 3 1", "touch 3 off"}));
    // The list's title is no row.
    sweepPedal.pointer(event(Pointer::Kind::Press, shape.x + 40, shape.y + 5));
    EXPECT_EQ(sweepHost.calls.size(), 6u);
}

TEST_F(Fixture, PointerPlacesFollowTheScaleAndTheWindowsSize)
{
    struct Case
    {
        double scale;
        int width, height; // 0: the pedal's own at that scale
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {1.5, 0, 0}, {1, 900, 560}, {2, 720, 2000}};
    for (const Case& c : cases) {
        Recorder recorder;
        Pedal pedal(ext, recorder.side(), c.scale, 48000);
        EXPECT_EQ(pedal.scaledWidth(), int(std::lround(360 * c.scale)));
        EXPECT_EQ(pedal.scaledHeight(), int(std::lround(560 * c.scale)));
        double fit = c.scale, x0 = 0, y0 = 0;
        // With width 0 the pedal is never resized, so fit stays at the scale and there are no
        // margins.
        if (c.width) {
            pedal.resized(c.width, c.height);
            // The smaller ratio lets the whole pedal fit undistorted, and the space left over is
            // halved into margins. At 900 by 560, fit = min(2.5, 1) = 1 and x0 = 270; at 720 by
            // 2000, fit = 2 and y0 = 440.
            fit = std::min(c.width / 360.0, c.height / 560.0);
            x0 = (c.width - 360 * fit) / 2;
            y0 = (c.height - 560 * fit) / 2;
        }
        const auto& k = control(ext, 9);
        const double x = x0 + (k.x + 50) * fit, y = y0 + (k.y + 38) * fit;
        pedal.pointer(event(Pointer::Kind::Press, x, y));
        // The distance grows with fit, as the knob's travel is in layout units: 20 units are 40 px
        // at a fit of 2, and each case must end at the same 60.
        pedal.pointer(event(Pointer::Kind::Motion, x, y - 20 * fit));
        pedal.pointer(event(Pointer::Kind::Release, x, y - 20 * fit));
        EXPECT_EQ(pedal.portValue(9), 60) << c.scale << " " << c.width;
    }
}

TEST_F(Fixture, HostValuesOutOfRangeOrNoNumberAreIgnoredOrClamped)
{
    Pedal pedal(ext, host.side(), 1.0, 48000);
    // A value other than the default 75, so that "ignored" can be told from "reset" below.
    pedal.setPortValue(7, 40);
    EXPECT_EQ(pedal.portValue(7), 40);
    // Infinity is dropped, not clamped: the port stays at 40 and does not go to 99.
    for (float bad : {NAN, INFINITY, -INFINITY})
        pedal.setPortValue(7, bad);
    EXPECT_EQ(pedal.portValue(7), 40);
    pedal.setPortValue(7, 1e9f);
    EXPECT_EQ(pedal.portValue(7), 99);
    pedal.setPortValue(8, -5);
    EXPECT_EQ(pedal.portValue(8), 10);
    // A port that holds no value reads as 0 even after being set to 1. The largest number is there
    // because port + 1 would wrap to 0 and slip past a bounds check.
    for (uint32_t port : {11u, 100u, 0xffffffffu}) {
        pedal.setPortValue(port, 1);
        EXPECT_EQ(pedal.portValue(port), 0.0f);
    }
    // Values that come from the host are never sent back to it.
    EXPECT_TRUE(host.calls.empty());
}

// The picture, drawn twice from the same values, is the same to the byte; the
// phaser's response moves with the sweep's position, and only with it.
std::vector<unsigned char> picture(Pedal& pedal, int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    pedal.draw(cr, width, height);
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixels of a surface are read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Copied out because the data belongs to the surface destroyed next. A row takes stride bytes,
    // which may be more than its pixels need.
    std::vector<unsigned char> bytes(data, data + cairo_image_surface_get_stride(s) * height);
    cairo_surface_destroy(s);
    return bytes;
}

TEST_F(Fixture, PicturesDependOnThePortValuesAlone)
{
    const Layout& phaser = *VornaUi::layoutFor(phaserUi);
    Pedal a(phaser, host.side(), 1.0, 48000), b(phaser, host.side(), 1.0, 48000);
    const int w = a.scaledWidth(), h = a.scaledHeight();
    a.setPortValue(18, 0.3f);
    b.setPortValue(18, 0.3f);
    const auto first = picture(a, w, h);
    // Drawing the same pedal again shows that a draw leaves nothing behind that alters the next;
    // the second pedal then shows that the instance does not matter either.
    EXPECT_EQ(first, picture(a, w, h));
    EXPECT_EQ(first, picture(b, w, h));
    b.setPortValue(18, 0.1f);
    const auto moved = picture(b, w, h);
    EXPECT_NE(first, moved);
    // The response's window changes where the notches are: rows inside it differ.
    size_t changedInResponse = 0;
    // Rows of bytes, recovered from the total. At scale 1 a pixel row is also one layout unit.
    const int stride = int(first.size() / h);
    for (int y = 72; y < 212; ++y)
        changedInResponse += std::memcmp(&first[y * stride], &moved[y * stride], stride) != 0;
    // Of the 140 rows compared, more than 20 must differ, so a change confined to a few rows does
    // not pass.
    EXPECT_GT(changedInResponse, 20u);
    EXPECT_TRUE(host.calls.empty());
    for (const char* uri : {extUi, sweepUi}) {
        Pedal p(*VornaUi::layoutFor(uri), host.side(), 2.0, 44100);
        EXPECT_EQ(picture(p, p.scaledWidth(), p.scaledHeight()),
                  picture(p, p.scaledWidth(), p.scaledHeight()))
            << uri;
    }
}

} // namespace
