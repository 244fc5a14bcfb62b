// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The built module seen by a host: loaded with dlopen and driven only through
// its descriptor, its options interface and its Turtle generator.
#include "tests/support/Module.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/RtGuard.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/worker/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using TestHost::Capture;
using TestHost::Options;

namespace {

// Drives the module through the C descriptor as a host would, and compares what comes back:
// samples, return codes and console text. The `Host` fixture holds the instance, the port buffers
// and a running frame counter; a test normally calls `instantiate`, `connectAll` and `activate`,
// then alternates `fillInputs` with `run`. Control values are changed by writing to the connected
// memory. The bundle tests at the end need no instance: they call the exported generator and
// compare files with fixtures.
constexpr char pluginUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr double rate = 48000.0;
constexpr uint32_t block = 256;

const Support::Module& module()
{
    return Support::Module::at(VORNA_MODULE_PATH);
}

// A host that offers what the plugin requires and owns all its buffers.
class Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fDescriptor = module().descriptor(0);
        ASSERT_NE(fDescriptor, nullptr) << "cannot load " VORNA_MODULE_PATH;
    }
    // Cleans up whatever instance a test leaves in `fInstance`. Tests that call `cleanup`
    // themselves must set the pointer to null afterwards, or the instance would be cleaned up
    // twice.
    void TearDown() override
    {
        if (fInstance != nullptr)
            fDescriptor->cleanup(fInstance);
    }

    // Stores the handle in `fInstance`, which the other helpers and `TearDown` use. A test that
    // wants another instance has to clean up the current one first, since the handle is
    // overwritten.
    LV2_Handle instantiate()
    {
        fOptions.add(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, static_cast<int32_t>(block));
        const auto features = TestHost::features({fMap.feature(), fOptions.feature()});
        fInstance = fDescriptor->instantiate(fDescriptor, rate, VORNA_BUNDLE_DIR, features.data());
        return fInstance;
    }

    // Connects ports 0 to 4 to the audio buffers (three inputs, two outputs) and ports 5 to 10 to
    // the six controls. The plugin keeps these addresses, so a later write to `fControls` reaches
    // it without another connection.
    void connectAll()
    {
        for (uint32_t port = 0; port < 5; ++port)
            fDescriptor->connect_port(fInstance, port, fAudio[port].data());
        for (uint32_t i = 0; i < 6; ++i)
            fDescriptor->connect_port(fInstance, 5 + i, &fControls[i]);
    }

    // A 440 Hz tone on both inputs and a sweep ramp of one cycle per second.
    void fillInputs()
    {
        // `fFrame` is not reset between calls, so successive blocks join without a jump: the
        // second call starts at frame 256. At frame 48000 the time is 1 s and the ramp falls back
        // to 0.
        for (uint32_t i = 0; i < block; ++i, ++fFrame) {
            const double t = static_cast<double>(fFrame) / rate;
            fAudio[0][i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * t));
            // A cosine against the left channel's sine makes the two inputs differ, so swapped
            // channels show up in a comparison.
            fAudio[1][i] = static_cast<float>(0.5 * std::cos(2.0 * M_PI * 440.0 * t));
            fAudio[2][i] = static_cast<float>(t - std::floor(t));
        }
    }

    // Compares bytes rather than float values, so even a zero with the other sign counts as a
    // change. The sweep input takes no part.
    bool outputsEqualInputs() const
    {
        return std::memcmp(fAudio[0].data(), fAudio[3].data(), block * sizeof(float)) == 0 &&
               std::memcmp(fAudio[1].data(), fAudio[4].data(), block * sizeof(float)) == 0;
    }

    const LV2_Options_Interface* optionsInterface() const
    {
        return static_cast<const LV2_Options_Interface*>(
            fDescriptor->extension_data(LV2_OPTIONS__interface));
    }

    // Members are initialized in declaration order: the map has to precede the options built on
    // it, and `fDefaults` the pointer into it.
    TestHost::UridMap fMap;
    Options fOptions{fMap};
    const LV2_Descriptor* fDescriptor = nullptr;
    LV2_Handle fInstance = nullptr;
    std::vector<float> fAudio[5] = {std::vector<float>(block), std::vector<float>(block),
                                    std::vector<float>(block), std::vector<float>(block),
                                    std::vector<float>(block)};
    // Enabled, color, feedback depth, feedback bass cut, mix, stereo phase.
    PhaserPorts::HostDefaults fDefaults = PhaserPorts::hostDefaults;
    // Points into this fixture's own copy of the defaults. Each test gets a new fixture, so
    // changed controls do not carry over to the next test.
    float* const fControls = fDefaults.value;
    // Frames generated so far. Resetting it to 0 reproduces the same input from the start.
    uint64_t fFrame = 0;
};

TEST_F(Host, FindsTheOneDescriptor)
{
    EXPECT_STREQ(fDescriptor->URI, pluginUri);
    EXPECT_EQ(module().descriptor(1), nullptr);

    const LV2_Options_Interface* const options = optionsInterface();
    ASSERT_NE(options, nullptr);
    EXPECT_NE(options->get, nullptr);
    EXPECT_NE(options->set, nullptr);
    // The last entry is the interface URI with an "x" appended, which catches a lookup that
    // compares only the beginning.
    for (const char* other :
         {LV2_OPTIONS__options, LV2_WORKER__interface, "", LV2_OPTIONS__interface "x"})
        EXPECT_EQ(fDescriptor->extension_data(other), nullptr) << other;
}

// Stand-ins in a case's list: a feature without a URI, and a URID map without its function.
constexpr char noUri[] = "no URI";
constexpr char mapWithoutFunction[] = "map without function";

struct FeatureCase
{
    const char* name;
    std::vector<const char*> uris; // the two required ones get real data
    // The exact text expected on standard error; any additional output fails the case.
    const char* messages;
    bool succeeds;
};

// `Host` already derives from gtest's `Test`, so adding only the parameter interface gives the
// cases the same fixture without a second `Test` base.
class Features : public Host, public ::testing::WithParamInterface<FeatureCase>
{
};

TEST_P(Features, AreRequired)
{
    const FeatureCase& c = GetParam();
    Options options(fMap);
    options.add(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 512);
    LV2_Feature worker{LV2_WORKER__schedule, nullptr};
    LV2_Feature realTime{LV2_CORE__hardRTCapable, nullptr};
    // Its data pointer is valid although its URI is null, so the plugin has to pass over the entry
    // by looking at the URI before comparing strings.
    LV2_Feature withoutUri{nullptr, &realTime};
    LV2_URID_Map brokenMap{nullptr, nullptr};
    LV2_Feature brokenMapFeature{LV2_URID__map, &brokenMap};

    std::vector<const LV2_Feature*> list;
    for (const char* uri : c.uris) {
        // The two markers are recognized by address, not by content, and are tested before the
        // string comparisons. The list keeps the order of the case, so a case also decides which
        // feature the plugin meets first.
        if (uri == noUri)
            list.push_back(&withoutUri);
        else if (uri == mapWithoutFunction)
            list.push_back(&brokenMapFeature);
        else if (std::strcmp(uri, LV2_URID__map) == 0)
            list.push_back(fMap.feature());
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
            list.push_back(options.feature());
        else if (std::strcmp(uri, LV2_WORKER__schedule) == 0)
            list.push_back(&worker);
        else
            list.push_back(&realTime);
    }
    // LV2 feature lists end with a null pointer; without it the plugin would read past the vector.
    list.push_back(nullptr);

    // 2 is the descriptor of standard error. Capturing starts before `instantiate` because that is
    // when the messages appear.
    Capture err(2);
    fInstance = fDescriptor->instantiate(fDescriptor, rate, VORNA_BUNDLE_DIR, list.data());
    EXPECT_EQ(err.text(), c.messages);
    EXPECT_EQ(fInstance != nullptr, c.succeeds);
}

// Also expected when both features are missing: the options check comes first and ends the
// attempt, so the URID message appears only once options are present.
constexpr char noOptions[] = "Options feature missing, cannot continue!\n";

INSTANTIATE_TEST_SUITE_P(
    , Features,
    ::testing::Values(
        FeatureCase{"none", {}, noOptions, false},
        FeatureCase{"mapOnly", {LV2_URID__map, LV2_CORE__hardRTCapable}, noOptions, false},
        FeatureCase{"neitherRequired", {LV2_CORE__hardRTCapable}, noOptions, false},
        FeatureCase{"optionsOnly",
                    {LV2_OPTIONS__options, LV2_WORKER__schedule},
                    "URID Map feature missing, cannot continue!\n",
                    false},
        FeatureCase{"both", {LV2_WORKER__schedule, LV2_OPTIONS__options, LV2_URID__map}, "", true},
        FeatureCase{"bothAmongFeaturesWithoutUri",
                    {noUri, LV2_OPTIONS__options, noUri, LV2_URID__map, noUri},
                    "",
                    true},
        FeatureCase{"mapWithoutFunction",
                    {LV2_OPTIONS__options, mapWithoutFunction},
                    "URID Map feature missing, cannot continue!\n",
                    false},
        FeatureCase{"onlyFeaturesWithoutUri", {noUri, noUri}, noOptions, false}),
    [](const ::testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

// The result is not stored in `fInstance`, because the expected outcome is null and leaves nothing
// to clean up.
TEST_F(Host, NullFeatureListIsLikeAnEmptyOne)
{
    Capture err(2);
    EXPECT_EQ(fDescriptor->instantiate(fDescriptor, rate, VORNA_BUNDLE_DIR, nullptr), nullptr);
    EXPECT_EQ(err.text(), noOptions);
}

// The phaser changes the sound while enabled; once disabled, its fade-out ends
// within a second and the output is the input, sample for sample.
TEST_F(Host, EnablePortSwitchesBetweenEffectAndExactCopy)
{
    ASSERT_NE(instantiate(), nullptr);
    connectAll();
    fDescriptor->activate(fInstance);

    // Collects over all 40 blocks, about 0.21 s, instead of stopping at the first difference, so
    // that each block also gets the check for finite samples.
    bool changed = false;
    for (int i = 0; i < 40; ++i) {
        fillInputs();
        fDescriptor->run(fInstance, block);
        changed = changed || !outputsEqualInputs();
        for (uint32_t channel = 3; channel < 5; ++channel)
            for (float sample : fAudio[channel])
                ASSERT_TRUE(std::isfinite(sample));
    }
    EXPECT_TRUE(changed);

    fControls[0] = 0.0f;
    // Integer division gives 187 blocks for 187.5. The loop below then runs 3 * 187 / 2 = 280
    // blocks, about 1.49 s, which leaves room beyond the one second allowed for the fade. Only the
    // block after it is compared.
    const int blocksPerSecond = static_cast<int>(rate) / static_cast<int>(block);
    for (int i = 0; i < 3 * blocksPerSecond / 2; ++i) {
        fillInputs();
        fDescriptor->run(fInstance, block);
    }
    fillInputs();
    fDescriptor->run(fInstance, block);
    EXPECT_TRUE(outputsEqualInputs());

    fControls[0] = 1.0f;
    bool changedAgain = false;
    // Stops at the first block that differs, since the effect may need several blocks to fade back
    // in.
    for (int i = 0; i < 40 && !changedAgain; ++i) {
        fillInputs();
        fDescriptor->run(fInstance, block);
        changedAgain = !outputsEqualInputs();
    }
    EXPECT_TRUE(changedAgain);
}

// Activation state shows from outside through the adapter's checks.
TEST_F(Host, RunActivatesUnlessItHasNoFrames)
{
    ASSERT_NE(instantiate(), nullptr);
    connectAll();
    fillInputs();
    {
        // Each capture has its own scope, so the text of one step cannot mix with that of the
        // next.
        Capture err(2);
        fDescriptor->run(fInstance, 0);
        fDescriptor->activate(fInstance); // not yet active: silent
        EXPECT_EQ(err.text(), "");
    }
    // Ends the activation made above, so that the next `run` starts from the inactive state and
    // has to activate by itself.
    fDescriptor->deactivate(fInstance);
    {
        Capture err(2);
        fDescriptor->run(fInstance, block);
        fDescriptor->activate(fInstance); // already active through run
        // Searched for rather than compared whole, because only this part of the message matters
        // here.
        EXPECT_NE(err.text().find("assertion failure: \"! fIsActive\""), std::string::npos);
    }
}

// A host that runs before connecting every audio port, or connects one to null:
// each connected output gets silence, whether the effect is on or copying.
TEST_F(Host, UnconnectedAudioPortsGiveSilence)
{
    for (const bool enabled : {true, false}) {
        // -1: run before any connect_port at all.
        for (int missing = -1; missing < 5; ++missing) {
            SCOPED_TRACE(std::string(enabled ? "enabled" : "copying") + ", port " +
                         std::to_string(missing) + " not connected");
            ASSERT_NE(instantiate(), nullptr);
            // With -1 the controls stay unconnected as well. The other values connect everything
            // and then take one port away: 0 to 2 are inputs, 3 and 4 outputs.
            if (missing >= 0) {
                connectAll();
                fDescriptor->connect_port(fInstance, static_cast<uint32_t>(missing), nullptr);
            }
            fControls[0] = enabled ? 1.0f : 0.0f;
            fDescriptor->activate(fInstance);
            for (int i = 0; i < 3; ++i) {
                fillInputs();
                // Fills the outputs with a value that is not silence, so zeros found afterwards
                // must have been written by this `run` and cannot be left from an earlier block.
                std::fill(fAudio[3].begin(), fAudio[3].end(), 123.0f);
                std::fill(fAudio[4].begin(), fAudio[4].end(), 123.0f);
                fDescriptor->run(fInstance, block);
                // A missing output is exempt, because its buffer was never handed over and still
                // holds 123. With -1 no output is connected, so nothing is compared and the case
                // only requires that `run` returns.
                for (int port = 3; port < 5 && missing >= 0; ++port)
                    EXPECT_TRUE(port == missing || fAudio[port] == std::vector<float>(block, 0.0f))
                        << port;
            }
            fDescriptor->cleanup(fInstance);
            fInstance = nullptr;
        }
    }
}

// LV2 lets a host give any port any buffer. While the plugin copies input to output,
// each output still carries its own channel's input when the buffers cross.
TEST_F(Host, CopyingKeepsTheChannelsWhenBuffersCross)
{
    struct Crossing
    {
        const char* name;
        // Both fields index `fAudio`. 3 and 4 are the separate output buffers, so {1, 4} crosses
        // only the left output.
        int outLeft; // buffers 0 and 1 hold the left and right input
        int outRight;
    };
    const Crossing crossings[] = {
        {"left output on the right input", 1, 4},
        {"right output on the left input", 3, 0},
        {"outputs on the opposite inputs", 1, 0},
        {"outputs on their own inputs", 0, 1},
    };
    for (const Crossing& c : crossings) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(instantiate(), nullptr);
        connectAll();
        fDescriptor->connect_port(fInstance, 3, fAudio[c.outLeft].data());
        fDescriptor->connect_port(fInstance, 4, fAudio[c.outRight].data());
        fControls[0] = 0.0f; // activated disabled: the first block is already a copy
        fDescriptor->activate(fInstance);

        fillInputs();
        // Copies are needed because `run` overwrites the inputs here. With {1, 0}, writing the
        // left output first destroys the right input in buffer 1, so a plain copy of one channel
        // after the other would deliver left twice.
        const std::vector<float> left = fAudio[0], right = fAudio[1];
        fDescriptor->run(fInstance, block);
        EXPECT_EQ(fAudio[c.outLeft], left);
        EXPECT_EQ(fAudio[c.outRight], right);

        fDescriptor->cleanup(fInstance);
        fInstance = nullptr;
    }
}

TEST_F(Host, RunAllocatesNothing)
{
    RtGuard::Counts creation;
    // A failed assertion inside the lambda leaves only the lambda, so the handle is checked again
    // outside before it is used.
    RtGuard::guarded(creation, [&] { ASSERT_NE(instantiate(), nullptr); });
    ASSERT_NE(fInstance, nullptr);
    // Creating an instance has to allocate, so a count of zero here would mean that the zeros
    // expected at the end prove nothing. The check is skipped where allocations cannot be
    // observed.
    if (RtGuard::seesAllocations()) {
        EXPECT_GT(creation.allocations, 0) << "the counter does not see the module's allocations";
    }

    connectAll();
    fDescriptor->activate(fInstance);
    RtGuard::Counts counts;
    for (int i = 0; i < 200; ++i) {
        // Every control moves now and then, and the enable port toggles.
        fControls[0] = (i / 50) % 2 == 0 ? 1.0f : 0.0f;
        // The controls change at different intervals, so they meet in many combinations: color
        // flips every 7 blocks, and the bass cut climbs from 10 to 3990. The effect is on for
        // blocks 0 to 49, off for 50 to 99, and so on.
        fControls[1] = static_cast<float>((i / 7) % 2);
        fControls[2] = static_cast<float>(i % 100);
        fControls[3] = 10.0f + static_cast<float>(i * 20);
        fControls[4] = static_cast<float>(i % 101);
        fControls[5] = static_cast<float>(i % 361 - 180);
        fillInputs();
        // Only `run` is guarded; filling the inputs stays outside. Every tenth call passes 0
        // frames, the others 256, 255 or 254, so changing block sizes must not allocate either.
        RtGuard::guarded(counts, [&] {
            fDescriptor->run(fInstance, i % 10 == 0 ? 0 : block - static_cast<uint32_t>(i % 3));
        });
    }
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
}

TEST_F(Host, OptionsInterfaceAnswersGetAndSet)
{
    ASSERT_NE(instantiate(), nullptr);
    const LV2_Options_Interface* const options = optionsInterface();

    // The second entry, with key 0 and a null value, ends the array. `get` is expected to report
    // the sample rate as unknown and to leave size and value as they were.
    LV2_Options_Option query[2] = {
        {LV2_OPTIONS_INSTANCE, 0, fMap.urid(LV2_PARAMETERS__sampleRate), 0, 0, nullptr},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(options->get(fInstance, query), LV2_OPTIONS_ERR_UNKNOWN);
    EXPECT_EQ(query[0].size, 0u);
    EXPECT_EQ(query[0].value, nullptr);

    // The block length has the type the plugin expects and passes silently. The rate is sent as a
    // double, which draws the message, yet `set` still reports success.
    Options change(fMap);
    change.add(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 128)
        .add(LV2_PARAMETERS__sampleRate, LV2_ATOM__Double, 44100.0);
    Capture err(2);
    EXPECT_EQ(options->set(fInstance, change.data()), LV2_OPTIONS_SUCCESS);
    EXPECT_EQ(err.text(), "Host changed sampleRate but with wrong value type\n");
}

// A sample rate that is not positive and finite is no rate at all: the sound goes
// on as if the host had said nothing, instead of restarting the filters.
TEST_F(Host, UnusableSampleRatesLeaveTheSoundAlone)
{
    // Renders 20 blocks on a new instance and returns both outputs, 10240 samples in all.
    // Rewinding `fFrame` gives each rendering the same input, so any difference comes from the
    // rate sent before block 10. By then the filters hold a history that a restart would lose
    // audibly in the samples.
    const auto render = [&](const float* newRate) {
        std::vector<float> out;
        fFrame = 0;
        // gtest's fatal assertions need a function returning void, and this lambda returns the
        // samples.
        EXPECT_NE(instantiate(), nullptr);
        connectAll();
        fDescriptor->activate(fInstance);
        for (int i = 0; i < 20; ++i) {
            if (i == 10 && newRate != nullptr) {
                Options change(fMap);
                change.add(LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, *newRate);
                Capture err(2); // "sampleRate > 0.0" where it applies
                optionsInterface()->set(fInstance, change.data());
            }
            fillInputs();
            fDescriptor->run(fInstance, block);
            out.insert(out.end(), fAudio[3].begin(), fAudio[3].end());
            out.insert(out.end(), fAudio[4].begin(), fAudio[4].end());
        }
        fDescriptor->cleanup(fInstance);
        fInstance = nullptr;
        return out;
    };

    const std::vector<float> untouched = render(nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    for (const float newRate : {std::nanf(""), 0.0f, -0.0f, -48000.0f, inf, -inf}) {
        SCOPED_TRACE(newRate);
        EXPECT_EQ(render(&newRate), untouched);
    }
}

// The names serve for the generated files, the built bundle and the fixtures alike.
const char* const bundleFiles[] = {"manifest.ttl", "vorna-phaser-stereo-ext.ttl"};

std::string fixture(const char* name)
{
    return TestHost::readFile(std::string(VORNA_LV2_FIXTURES "/") + name);
}

TEST(Lv2Bundle, GeneratorWritesTheExpectedFiles)
{
    const auto generate = module().symbol<void (*)(const char*)>("lv2_generate_ttl");
    ASSERT_NE(generate, nullptr);

    TestHost::TempDir dir;
    // 1 is standard output, where the generator reports its progress.
    Capture out(1);
    // The generator takes only a base name and writes to the current directory, so it runs inside
    // the temporary one.
    TestHost::inDirectory(dir.path(), [&] { generate("vorna-phaser-stereo-ext"); });
    EXPECT_EQ(out.text(),
              "Writing manifest.ttl... done!\nWriting vorna-phaser-stereo-ext.ttl... done!\n");

    for (const char* name : bundleFiles)
        EXPECT_EQ(TestHost::readFile(dir.path() + "/" + name), fixture(name)) << name;
}

TEST(Lv2Bundle, GeneratorReplacesFilesAndNamesThemAfterTheBaseName)
{
    const auto generate = module().symbol<void (*)(const char*)>("lv2_generate_ttl");
    ASSERT_NE(generate, nullptr);

    TestHost::TempDir dir;
    // A long filler: a generator that opened the files without truncating them would leave "#"
    // characters behind its own shorter text.
    const std::string junk(20000, '#');
    for (const char* name : {"manifest.ttl", "x.ttl"})
        std::ofstream(dir.path() + "/" + name) << junk;

    Capture out(1);
    TestHost::inDirectory(dir.path(), [&] { generate("x"); });
    EXPECT_EQ(out.text(), "Writing manifest.ttl... done!\nWriting x.ttl... done!\n");

    std::string manifest = fixture("manifest.ttl");
    // Replaces the first occurrence only. If the fixture no longer contains the text, `find`
    // returns `npos` and `replace` throws, which fails the test instead of comparing an unchanged
    // manifest.
    const auto replace = [&](const std::string& from, const std::string& to) {
        manifest.replace(manifest.find(from), from.size(), to);
    };
    // The angle brackets and file endings limit the replacement to the two file references; the
    // plugin URI contains the same name and must stay. The second file is expected unchanged,
    // since it does not depend on the base name.
    replace("<vorna-phaser-stereo-ext.so>", "<x.so>");
    replace("<vorna-phaser-stereo-ext.ttl>", "<x.ttl>");
    EXPECT_EQ(TestHost::readFile(dir.path() + "/manifest.ttl"), manifest);
    EXPECT_EQ(TestHost::readFile(dir.path() + "/x.ttl"), fixture("vorna-phaser-stereo-ext.ttl"));
}

// What the build itself left in the bundle.
TEST(Lv2Bundle, BuildLeavesACompleteBundle)
{
    for (const char* name : bundleFiles)
        EXPECT_EQ(TestHost::readFile(std::string(VORNA_BUNDLE_DIR "/") + name), fixture(name))
            << name;
}

} // namespace
