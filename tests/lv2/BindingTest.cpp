// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The binding seen from inside: instance state, the calls it makes into the
// plugin, and the values it leaves in the plugin's data.
#include "lv2/Lv2Instance.hpp"

#include "tests/lv2/TestPlugin.hpp"
#include "tests/support/AllocHook.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Framework::designationBypass;
using Framework::hintAutomatable;
using Framework::hintOutput;
using TestHost::Capture;
using TestHost::Options;

namespace {

// The tests write option keys and value types as URI strings; they become the host's mapped ids
// when they are put into an Options list.
constexpr char nominal[] = LV2_BUF_SIZE__nominalBlockLength;
constexpr char maximum[] = LV2_BUF_SIZE__maxBlockLength;
constexpr char sampleRate[] = LV2_PARAMETERS__sampleRate;
constexpr char atomInt[] = LV2_ATOM__Int;
constexpr char atomFloat[] = LV2_ATOM__Float;
constexpr char atomDouble[] = LV2_ATOM__Double;

// Printed when the walk over the options ends without a usable block length. A nominal length of 0
// counts as none, and a wrong value type prints its own message before this one.
constexpr char noBlockLength[] =
    "Host does not provide nominalBlockLength or maxBlockLength options\n";

// One option as a test writes it; the type decides how the value is stored.
struct Option
{
    const char* key;
    const char* type;
    // Held as a double for every type. addAll() converts it to int32_t or float when the type
    // calls for it, so 256 with atomInt is stored as a four-byte integer.
    double value;
    uint32_t context = LV2_OPTIONS_INSTANCE; // a C host's integer, named or not
    // A negative size keeps the one that comes with the stored value.
    int size = -1;                           // the stored value's own size
    bool hasValue = true;
};

// Takes and returns the option by value, so a case table can wrap a braced option in place.
Option about(uint32_t context, Option option)
{
    option.context = context;
    return option;
}

// Turns the tests' options into the host's list, in the given order. The order matters, because
// the binding's result can depend on which option comes first.
void addAll(Options& options, const std::vector<Option>& entries)
{
    for (const Option& entry : entries) {
        // The types are compared as text, not by pointer. Anything that is neither Int nor Float
        // is stored as a double, which is how the wrong-type cases with atomDouble get a value of
        // eight bytes.
        if (std::strcmp(entry.type, atomInt) == 0)
            options.add(entry.key, entry.type, static_cast<int32_t>(entry.value));
        else if (std::strcmp(entry.type, atomFloat) == 0)
            options.add(entry.key, entry.type, static_cast<float>(entry.value));
        else
            options.add(entry.key, entry.type, entry.value);
        // These calls name no key: they change the entry just added, so they must follow its add()
        // and come before the next one.
        options.context(entry.context);
        if (entry.size >= 0)
            options.size(static_cast<uint32_t>(entry.size));
        if (!entry.hasValue)
            options.withoutValue();
    }
}

// The value shapes a careless host may give with an option's type: sizes other
// than the type's own, and no value at all.
struct Misshapen
{
    int size;
    bool hasValue;
};
// Int and Float values take four bytes, so 0 to 3 are too short and 8 is the size of a double. The
// last shape keeps the right size and takes away only the value, so that a missing value is tried
// on its own.
const Misshapen misshapen[] = {{0, true}, {1, true}, {2, true}, {3, true}, {8, true}, {-1, false}};

// Key, type, value and context stay as they were, so the shape alone makes the option unusable.
Option reshaped(Option option, const Misshapen& shape)
{
    option.size = shape.size;
    option.hasValue = shape.hasValue;
    return option;
}

// Owns at most one instance, held in fHandle. A test changes testSetup after SetUp() and before
// instantiate(), since the plugin takes its shape and first values when it is created. Calls go
// through the descriptor's functions as a host makes them, while the expectations read the
// instance's fields directly.
class Binding : public ::testing::Test
{
protected:
    void SetUp() override { resetTestPlugin(); }
    // Runs after a failed assertion too, so a test that ends early still frees its instance. A
    // test that calls cleanup itself must set fHandle to null, or the instance would be freed
    // twice.
    void TearDown() override
    {
        if (fHandle != nullptr)
            fDescriptor->cleanup(fHandle);
    }

    // Replaces fHandle without freeing what it held, so an earlier instance has to be cleaned up
    // first. The option list and the feature array end with this call; what a test reads from the
    // instance later is what the binding took over during it.
    Lv2Instance* instantiate(const std::vector<Option>& entries = {{nominal, atomInt, 256}})
    {
        Options options(fMap);
        addAll(options, entries);
        const auto features = TestHost::features({options.feature(), fMap.feature()});
        fHandle = fDescriptor->instantiate(fDescriptor, 48000.0, "/unused", features.data());
        return instance();
    }

    // The handle given to the host is the Lv2Instance itself. The cast checks nothing, and a null
    // handle gives a null pointer.
    Lv2Instance* instance() const { return static_cast<Lv2Instance*>(fHandle); }
    // Needs a live instance whose adapter holds a plugin; EmptyAdapterOnlyReports therefore
    // doesn't use it.
    const Framework::PluginData& data() const { return *instance()->fAdapter.getData(); }
    void run(uint32_t frames) { fDescriptor->run(fHandle, frames); }

    // A member rather than a local, so that the map outlives the instance: TearDown() has run
    // before the members are destroyed.
    TestHost::UridMap fMap;
    const LV2_Descriptor* const fDescriptor = lv2_descriptor(0);
    LV2_Handle fHandle = nullptr;
};

struct OptionWalkCase
{
    const char* name;
    std::vector<Option> options;
    // The whole of standard error, so "" means that nothing may be printed.
    const char* messages;
    uint32_t bufferSize;
    // Expected fNominalInUse, which later decides whether a changed maximum length is taken by the
    // options interface.
    bool nominalInUse;
};

class OptionWalk : public Binding, public ::testing::WithParamInterface<OptionWalkCase>
{
};

TEST_P(OptionWalk, DecidesTheBufferSize)
{
    const OptionWalkCase& c = GetParam();
    // Captures file descriptor 2, and has to start before the instance is made, because the
    // messages come from instantiate itself.
    Capture err(2);
    ASSERT_NE(instantiate(c.options), nullptr);
    EXPECT_EQ(err.text(), c.messages);
    EXPECT_EQ(data().bufferSize, c.bufferSize);
    EXPECT_EQ(instance()->fNominalInUse, c.nominalInUse);
    // The rate is the argument of instantiate; it is the same in the cases that give no sampleRate
    // option.
    EXPECT_EQ(data().sampleRate, 48000.0);
}

// A good nominal length wins over a maximum, as 4096 followed by 128 gives 128. A nominal length
// of the wrong type stops the walk but keeps what was found: after a maximum of 4096 the size is
// 4096, while before it the maximum is never reached and the size falls back to 2048. A nominal
// length of 0 also ends at 2048, yet leaves fNominalInUse true.
INSTANTIATE_TEST_SUITE_P(
    , OptionWalk,
    ::testing::Values(
        OptionWalkCase{"nominal", {{nominal, atomInt, 256}}, "", 256, true},
        OptionWalkCase{"nominalAfterMaximum",
                       {{maximum, atomInt, 4096}, {nominal, atomInt, 128}},
                       "",
                       128,
                       true},
        OptionWalkCase{"maximumAmongOthers",
                       {{sampleRate, atomFloat, 48000}, {maximum, atomInt, 1024}},
                       "",
                       1024,
                       false},
        OptionWalkCase{"nominalOfWrongTypeAfterMaximum",
                       {{maximum, atomInt, 4096}, {nominal, atomFloat, 128}},
                       "Host provides nominalBlockLength but has wrong value type\n",
                       4096,
                       false},
        OptionWalkCase{"nominalOfWrongTypeEndsTheWalk",
                       {{nominal, atomFloat, 128}, {maximum, atomInt, 4096}},
                       "Host provides nominalBlockLength but has wrong value type\n"
                       "Host does not provide nominalBlockLength or maxBlockLength options\n",
                       2048,
                       false},
        OptionWalkCase{"maximumOfWrongType",
                       {{maximum, atomDouble, 4096}},
                       "Host provides maxBlockLength but has wrong value type\n"
                       "Host does not provide nominalBlockLength or maxBlockLength options\n",
                       2048,
                       false},
        OptionWalkCase{"onlyInstanceOptionsApply",
                       {about(LV2_OPTIONS_PORT, {nominal, atomInt, 128}),
                        about(LV2_OPTIONS_RESOURCE, {maximum, atomInt, 4096}),
                        {maximum, atomInt, 1024},
                        about(LV2_OPTIONS_BLANK, {nominal, atomInt, 64})},
                       "",
                       1024,
                       false},
        OptionWalkCase{"contextsBeyondTheNamedOnesDoNotApply",
                       {about(4, {nominal, atomInt, 128}),
                        about(0xffffffff, {nominal, atomInt, 64}),
                        {maximum, atomInt, 1024}},
                       "",
                       1024,
                       false},
        OptionWalkCase{"none", {}, noBlockLength, 2048, false},
        OptionWalkCase{"nominalZero", {{nominal, atomInt, 0}}, noBlockLength, 2048, true}),
    [](const ::testing::TestParamInfo<OptionWalkCase>& info) {
        // Becomes the last part of the test's name, so names must be unique within the table and
        // hold only letters, digits and underscores.
        return std::string(info.param.name);
    });

// A value is read only when it is there and of its type's size; otherwise the
// option is one of the wrong type.
TEST_F(Binding, InstantiateReadsOnlyValuesOfTheirTypesSize)
{
    struct Key
    {
        const char* uri;
        const char* message;
    };
    const Key keys[] = {
        {nominal, "Host provides nominalBlockLength but has wrong value type\n"},
        {maximum, "Host provides maxBlockLength but has wrong value type\n"},
    };
    for (const Key& key : keys) {
        // Two keys with six shapes make twelve instances, each with a single option.
        for (const Misshapen& shape : misshapen) {
            SCOPED_TRACE(std::string(key.uri) + ", size " + std::to_string(shape.size) +
                         (shape.hasValue ? "" : ", no value"));
            Capture err(2);
            // The value of 256 would be a usable length if it were read, so a buffer size of 2048
            // shows that it was not.
            ASSERT_NE(instantiate({reshaped({key.uri, atomInt, 256}, shape)}), nullptr);
            // Both messages are expected in this order: the bad option is reported first, then the
            // lack of any block length once the walk is over.
            EXPECT_EQ(err.text(), std::string(key.message) + noBlockLength);
            EXPECT_EQ(data().bufferSize, 2048u);
            EXPECT_FALSE(instance()->fNominalInUse);
            // The next round overwrites fHandle, so this instance has to go now. The null keeps
            // TearDown() from freeing it again after the last round.
            fDescriptor->cleanup(fHandle);
            fHandle = nullptr;
        }
    }
}

TEST_F(Binding, StartsFromThePluginsValuesWithNothingConnected)
{
    // Set before instantiate(), and different from the first parameter's 0.5, so that a mix-up of
    // the two indexes would show.
    testSetup.parameters[1].value = 0.75f;
    Lv2Instance* const self = instantiate();
    ASSERT_NE(self, nullptr);

    EXPECT_EQ(self->fLastValues[0], 0.5f);
    EXPECT_EQ(self->fLastValues[1], 0.75f);
    EXPECT_EQ(self->fControlPorts[0], nullptr);
    EXPECT_EQ(self->fControlPorts[1], nullptr);
    for (const float* input : self->fAudioInputs)
        EXPECT_EQ(input, nullptr);
    for (const float* output : self->fAudioOutputs)
        EXPECT_EQ(output, nullptr);

    // The options interface compares value types with these two.
    EXPECT_EQ(self->fUridTable[lv2UridAtomFloat], fMap.urid(LV2_ATOM__Float));
    EXPECT_EQ(self->fUridTable[lv2UridAtomInt], fMap.urid(LV2_ATOM__Int));
    // The entries at index 0 and index 18 pin the order of the table. Code that looks up an id by
    // a fixed index relies on that order.
    EXPECT_EQ(self->fUridTable[0], fMap.urid(LV2_ATOM__Blank));
    EXPECT_EQ(self->fUridTable[18], fMap.urid("http://lv2plug.in/ns/ext/time#speed"));
    // Creating an instance doesn't activate the plugin; that is left to activate or to the first
    // run with frames.
    EXPECT_FALSE(self->fAdapter.isActive());
}

// With no parameters the two arrays are null rather than empty, so connect_port and run must get
// by without touching them.
TEST_F(Binding, PluginWithoutParametersHasNoPerParameterArrays)
{
    testSetup.parameters.clear();
    Lv2Instance* const self = instantiate();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->fControlPorts, nullptr);
    EXPECT_EQ(self->fLastValues, nullptr);

    float control = 1.0f;
    fDescriptor->connect_port(fHandle, 5, &control); // no such port: ignored
    run(16);
    EXPECT_EQ(testLog.calls, (std::vector<std::string>{"activate", "run 16"}));
}

// The plugin's ports are numbered in one row: audio inputs 0 to 2, audio outputs 3 and 4, then one
// control port for each parameter from 5 on. Parameter 1 is therefore port 6.
TEST_F(Binding, ConnectsPortsByIndex)
{
    Lv2Instance* const self = instantiate();
    // Each port gets a row of its own, so an address tells which port it was connected to.
    float buffers[8][4] = {};
    for (uint32_t port = 0; port < 8; ++port)
        fDescriptor->connect_port(fHandle, port, buffers[port]);

    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(self->fAudioInputs[i], buffers[i]);
    EXPECT_EQ(self->fAudioOutputs[0], buffers[3]);
    EXPECT_EQ(self->fAudioOutputs[1], buffers[4]);
    EXPECT_EQ(self->fControlPorts[0], buffers[5]);
    EXPECT_EQ(self->fControlPorts[1], buffers[6]);

    fDescriptor->connect_port(fHandle, 6, nullptr); // disconnects
    EXPECT_EQ(self->fControlPorts[1], nullptr);
}

// A change is measured from the last value passed to the plugin, not from what the port held in
// the run before. Small steps therefore add up until they reach the threshold.
TEST_F(Binding, PassesOnlyChangesOfAtLeastTheThreshold)
{
    Lv2Instance* const self = instantiate();
    float control = 0.5f;
    fDescriptor->connect_port(fHandle, 5, &control);

    // Floats just above 0.5 lie 2^-24 apart, so this is the smallest possible step up. It is too
    // small to be passed on, and the last value stays at exactly 0.5.
    control = std::nextafter(0.5f, 1.0f); // 0.50000006, a step of 2^-24
    ASSERT_EQ(control, 0.50000006f);
    run(8);
    EXPECT_TRUE(testLog.setCalls.empty());
    EXPECT_EQ(self->fLastValues[0], 0.5f);

    // Only 2^-24 away from the port's previous value, but 2^-23 from the 0.5 still held as the
    // last value, so this one is passed on and becomes the new last value.
    control = 0.50000012f; // a step of 2^-23 from the last value
    run(8);
    ASSERT_EQ(testLog.setCalls.size(), 1u);
    EXPECT_EQ(testLog.setCalls[0], std::make_pair(0u, 0.50000012f));
    EXPECT_EQ(self->fLastValues[0], 0.50000012f);

    // A comparison with NaN is false, so NaN never counts as a large enough change and doesn't
    // reach the plugin.
    control = std::nanf("");
    run(8);
    EXPECT_EQ(testLog.setCalls.size(), 1u);
}

// The host sees an "enabled" port where the plugin has a bypass parameter, and the value crosses
// over as 1 minus itself. The plugin's starting bypass of 0 thus corresponds to a port value of 1.
TEST_F(Binding, EnablePortDrivesTheInvertedBypass)
{
    testSetup.parameters[0].designation = designationBypass;
    testSetup.parameters[0].value = 0.0f;
    instantiate();
    float enabled = 1.0f;
    fDescriptor->connect_port(fHandle, 5, &enabled);

    run(8); // enabled matches "not bypassed"
    EXPECT_TRUE(testLog.setCalls.empty());

    // Port value 0 becomes bypass 1 and is passed once; the second run finds no change. Going back
    // to 1 passes bypass 0, so four runs make two calls.
    enabled = 0.0f;
    run(8);
    run(8);
    enabled = 1.0f;
    run(8);
    EXPECT_EQ(testLog.setCalls, (std::vector<std::pair<uint32_t, float>>{{0, 1.0f}, {0, 0.0f}}));
}

TEST_F(Binding, UnconnectedPortKeepsItsValue)
{
    Lv2Instance* const self = instantiate();
    float control = 0.9f;
    fDescriptor->connect_port(fHandle, 6, &control);
    run(8);
    run(8);
    EXPECT_EQ(testLog.setCalls, (std::vector<std::pair<uint32_t, float>>{{1, 0.9f}}));
    EXPECT_EQ(self->fLastValues[0], 0.5f);
}

// A run of zero frames still takes in the control ports, here a step from 0.5 to 0, but leaves the
// plugin inactive. The first run with frames activates it later.
TEST_F(Binding, ZeroFramesPassesChangesButNeitherActivatesNorRuns)
{
    Lv2Instance* const self = instantiate();
    float control = 0.0f;
    fDescriptor->connect_port(fHandle, 5, &control);
    run(0);
    EXPECT_EQ(testLog.setCalls.size(), 1u);
    EXPECT_TRUE(testLog.calls.empty());
    EXPECT_FALSE(self->fAdapter.isActive());
}

TEST_F(Binding, FirstRunActivatesOnceThenRuns)
{
    Lv2Instance* const self = instantiate();
    run(64);
    run(32);
    EXPECT_EQ(testLog.calls, (std::vector<std::string>{"activate", "run 64", "run 32"}));
    EXPECT_TRUE(self->fAdapter.isActive());

    // After an explicit deactivate, activate has to reach the plugin again. Had it been swallowed,
    // the last entry would not be "activate".
    fDescriptor->deactivate(fHandle);
    fDescriptor->activate(fHandle);
    EXPECT_EQ(testLog.calls.back(), "activate");
}

// For an output parameter the values flow from the plugin to the port, and a run of zero frames is
// enough for it. The inversion of the bypass holds in this direction too: 0.25 in the plugin shows
// as 0.75 at the port.
TEST_F(Binding, WritesOutputParametersBackToTheirPorts)
{
    testSetup.parameters[0].hints = hintAutomatable | hintOutput;
    testSetup.parameters[0].value = 0.25f;
    testSetup.parameters[1].hints = hintAutomatable | hintOutput;
    testSetup.parameters[1].designation = designationBypass;
    testSetup.parameters[1].value = 0.25f;
    Lv2Instance* const self = instantiate();

    // Both start at a value the plugin doesn't have, so an untouched port would be noticed. It
    // would also count as a change if outputs were read like inputs.
    float ports[2] = {0.9f, 0.9f};
    fDescriptor->connect_port(fHandle, 5, &ports[0]);
    fDescriptor->connect_port(fHandle, 6, &ports[1]);
    run(0);

    EXPECT_TRUE(testLog.setCalls.empty()); // the host never writes into an output
    EXPECT_EQ(ports[0], 0.25f);
    EXPECT_EQ(ports[1], 0.75f);
    // The last value is kept on the plugin's side of the inversion, so it is 0.25 and not the
    // port's 0.75.
    EXPECT_EQ(self->fLastValues[1], 0.25f);
}

TEST_F(Binding, CleanupDeletesAnActivePluginWithoutDeactivating)
{
    instantiate();
    fDescriptor->activate(fHandle);
    fDescriptor->cleanup(fHandle);
    fHandle = nullptr;
    // The log holds no "deactivate": ending the active state in good order is left to the host.
    EXPECT_EQ(testLog.calls, (std::vector<std::string>{"activate"}));
    EXPECT_EQ(testLog.destroyed, 1);
    // A null handle is accepted and nothing happens.
    fDescriptor->cleanup(nullptr);
}

// The plugin's creation gives null here, yet the host still gets a handle. Every later call, up to
// the cleanup in TearDown(), then works on an adapter without a plugin or data and may only print
// assertion messages.
TEST_F(Binding, EmptyAdapterOnlyReports)
{
    testSetup.returnNull = true;
    Capture err(2);
    Lv2Instance* const self = instantiate();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->fControlPorts, nullptr);

    float in[4] = {1, 2, 3, 4};
    float out[4] = {};
    fDescriptor->connect_port(fHandle, 0, in);
    fDescriptor->connect_port(fHandle, 3, out);
    fDescriptor->connect_port(fHandle, 5, in);
    // Port 5 was ignored above, as there is no control port array, so this run meets only the
    // missing plugin and data.
    run(4);
    const std::string messages = err.text();
    EXPECT_NE(messages.find("assertion failure: \"fPlugin != nullptr\""), std::string::npos);
    EXPECT_NE(messages.find("assertion failure: \"fData != nullptr\""), std::string::npos);
    // The input starts with 1, so a zero here shows that it was not copied through to the output.
    EXPECT_EQ(out[0], 0.0f);
}

// Every allocation of instantiate in turn fails: each time the host gets null
// and nothing stays allocated, until the budget is large enough to succeed.
TEST_F(Binding, OutOfMemoryDuringInstantiateYieldsNullAndFreesEverything)
{
    // Built here rather than by the fixture's instantiate(), so that the lists' own allocations
    // stay outside the counted stretch.
    Options options(fMap);
    options.add(nominal, atomInt, 256);
    const auto features = TestHost::features({options.feature(), fMap.feature()});

    // Once without failures, so that the host has mapped every URI beforehand.
    fDescriptor->cleanup(
        fDescriptor->instantiate(fDescriptor, 48000.0, "/unused", features.data()));

    long failures = 0;
    // The budget grows by one each round: 0 makes the first allocation fail, 1 the second, and so
    // on. The bound of 1000 only keeps the loop from running forever if no budget is ever enough.
    for (long successes = 0; successes < 1000; ++successes) {
        // Emptied before the hook starts, so that blocks freed from the last round's log are not
        // counted as releases of this one.
        testLog = TestPluginLog();
        AllocHook::start(successes);
        LV2_Handle handle =
            fDescriptor->instantiate(fDescriptor, 48000.0, "/unused", features.data());
        // Stopped before any expectation runs, since the test framework may allocate as well.
        const AllocHook::Counts counts = AllocHook::stop();

        // The first handle ends the test. Its counts are not compared, because a live instance
        // rightly still holds its blocks.
        if (handle != nullptr) {
            fDescriptor->cleanup(handle);
            break;
        }
        ++failures;
        EXPECT_EQ(counts.releases, counts.allocations) << "after failing allocation " << successes;
    }
    // The instance, the plugin and its data, and the two per-parameter arrays.
    EXPECT_GE(failures, 4);
    // Reaching 1000 would mean that the loop ran out without a single success.
    EXPECT_LT(failures, 1000);
}

struct OptionsSetCase
{
    const char* name;
    // Besides the first buffer size this decides fNominalInUse, and so whether a maximum given to
    // set has any effect. An empty list starts from 2048.
    std::vector<Option> atInstantiation;
    std::vector<Option> set;
    const char* messages; // a fragment of standard error, or "" for nothing at all
    uint32_t bufferSize;
    double sampleRate;
};

class OptionsSet : public Binding, public ::testing::WithParamInterface<OptionsSetCase>
{
};

TEST_P(OptionsSet, ChangesThePluginsData)
{
    const OptionsSetCase& c = GetParam();
    // Comes before the capture, because the cases with an empty list print the missing block
    // length message here and it is not part of what set reports.
    instantiate(c.atInstantiation);
    const auto* options = static_cast<const LV2_Options_Interface*>(
        fDescriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(options, nullptr);

    Options entries(fMap);
    addAll(entries, c.set);
    Capture err(2);
    // The status is success in every case, even when an option is refused; only the message and
    // the unchanged data tell them apart.
    EXPECT_EQ(options->set(fHandle, entries.data()), LV2_OPTIONS_SUCCESS);
    const std::string messages = err.text();
    // A message is searched for rather than compared whole, as the table gives only the telling
    // part of an assertion's text.
    if (c.messages[0] == '\0')
        EXPECT_EQ(messages, "");
    else
        EXPECT_NE(messages.find(c.messages), std::string::npos) << messages;
    EXPECT_EQ(data().bufferSize, c.bufferSize);
    EXPECT_EQ(data().sampleRate, c.sampleRate);
}

// A maximum of 4096 is ignored without a word where 256 came from the nominal length, but replaces
// a 1024 that came from a maximum. A wrong type leaves the old value in place. In the last case
// the unknown key in the middle is passed over, so the rate becomes 96000 and the size 64.
INSTANTIATE_TEST_SUITE_P(
    , OptionsSet,
    ::testing::Values(
        OptionsSetCase{
            "nominal", {{nominal, atomInt, 256}}, {{nominal, atomInt, 512}}, "", 512, 48000.0},
        OptionsSetCase{"maximumIgnoredWhileNominalInUse",
                       {{nominal, atomInt, 256}},
                       {{maximum, atomInt, 4096}},
                       "",
                       256,
                       48000.0},
        OptionsSetCase{"maximumTakenWithoutNominal",
                       {{maximum, atomInt, 1024}},
                       {{maximum, atomInt, 4096}},
                       "",
                       4096,
                       48000.0},
        OptionsSetCase{"sampleRate", {}, {{sampleRate, atomFloat, 44100}}, "", 2048, 44100.0},
        OptionsSetCase{"onlyInstanceOptionsApply",
                       {{maximum, atomInt, 1024}},
                       {about(LV2_OPTIONS_PORT, {sampleRate, atomFloat, 44100}),
                        about(LV2_OPTIONS_RESOURCE, {nominal, atomInt, 64}),
                        about(LV2_OPTIONS_BLANK, {maximum, atomInt, 4096})},
                       "",
                       1024,
                       48000.0},
        OptionsSetCase{
            "contextsBeyondTheNamedOnesDoNotApply",
            {{maximum, atomInt, 1024}},
            {about(4, {sampleRate, atomFloat, 44100}), about(0xffffffff, {maximum, atomInt, 4096})},
            "",
            1024,
            48000.0},
        OptionsSetCase{"sampleRateOfWrongType",
                       {},
                       {{sampleRate, atomDouble, 44100}},
                       "Host changed sampleRate but with wrong value type\n",
                       2048,
                       48000.0},
        OptionsSetCase{"nominalOfWrongType",
                       {{nominal, atomInt, 256}},
                       {{nominal, atomFloat, 512}},
                       "Host changed nominalBlockLength but with wrong value type\n",
                       256,
                       48000.0},
        OptionsSetCase{"maximumOfWrongType",
                       {{maximum, atomInt, 1024}},
                       {{maximum, atomFloat, 512}},
                       "Host changed maxBlockLength but with wrong value type\n",
                       1024,
                       48000.0},
        OptionsSetCase{"tooSmallBlockLengthIsStillTaken",
                       {{nominal, atomInt, 256}},
                       {{nominal, atomInt, 1}},
                       "assertion failure: \"bufferSize >= 2\"",
                       1,
                       48000.0},
        OptionsSetCase{"several",
                       {{nominal, atomInt, 256}},
                       {{sampleRate, atomFloat, 96000},
                        {LV2_BUF_SIZE__sequenceSize, atomInt, 9},
                        {nominal, atomInt, 64}},
                       "",
                       64,
                       96000.0}),
    [](const ::testing::TestParamInfo<OptionsSetCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(Binding, OptionsSetReadsOnlyValuesOfTheirTypesSize)
{
    struct Key
    {
        Option option;
        const char* message;
    };
    const Key keys[] = {
        {{nominal, atomInt, 512}, "Host changed nominalBlockLength but with wrong value type\n"},
        {{maximum, atomInt, 512}, "Host changed maxBlockLength but with wrong value type\n"},
        {{sampleRate, atomFloat, 44100}, "Host changed sampleRate but with wrong value type\n"},
    };
    // One instance serves all eighteen rounds, since a refused value changes nothing. It is given
    // a maximum only, so that a well-formed maximum would be taken and the 1024 below really shows
    // a refusal.
    instantiate({{maximum, atomInt, 1024}});
    const auto* options = static_cast<const LV2_Options_Interface*>(
        fDescriptor->extension_data(LV2_OPTIONS__interface));
    for (const Key& key : keys) {
        for (const Misshapen& shape : misshapen) {
            SCOPED_TRACE(std::string(key.option.key) + ", size " + std::to_string(shape.size) +
                         (shape.hasValue ? "" : ", no value"));
            Options entries(fMap);
            addAll(entries, {reshaped(key.option, shape)});
            Capture err(2);
            EXPECT_EQ(options->set(fHandle, entries.data()), LV2_OPTIONS_SUCCESS);
            // Compared whole: each bad option gives its own message and nothing more.
            EXPECT_EQ(err.text(), key.message);
            EXPECT_EQ(data().bufferSize, 1024u);
            EXPECT_EQ(data().sampleRate, 48000.0);
        }
    }
}

TEST_F(Binding, OptionsSetWithAnEmptyListMapsNothing)
{
    instantiate();
    const auto* options = static_cast<const LV2_Options_Interface*>(
        fDescriptor->extension_data(LV2_OPTIONS__interface));
    Options empty(fMap);
    // Fetched before the count is read, so that any mapping done while building the list isn't
    // blamed on set.
    const LV2_Options_Option* list = empty.data();
    const unsigned calls = fMap.calls();
    EXPECT_EQ(options->set(fHandle, list), LV2_OPTIONS_SUCCESS);
    // An empty list must return before any URI is looked up; even asking for a known one again
    // would raise the count.
    EXPECT_EQ(fMap.calls(), calls);
}

} // namespace

namespace {

// A host that offers the options feature, or calls set, without a list at all.
TEST_F(Binding, MissingOptionListsAreTakenAsEmpty)
{
    // The feature is present but its data is null. The fixture's instantiate() can't express this,
    // as it passes a real list even when that is empty.
    const LV2_Feature options = {LV2_OPTIONS__options, nullptr};
    const auto features = TestHost::features({&options, fMap.feature()});
    {
        Capture err(2);
        // Stored in fHandle so that TearDown() frees it.
        fHandle = fDescriptor->instantiate(fDescriptor, 48000.0, "/unused", features.data());
        ASSERT_NE(fHandle, nullptr);
        EXPECT_EQ(err.text(), noBlockLength);
    }
    EXPECT_EQ(data().bufferSize, 2048u);

    const auto* interface = static_cast<const LV2_Options_Interface*>(
        fDescriptor->extension_data(LV2_OPTIONS__interface));
    EXPECT_EQ(interface->set(fHandle, nullptr), LV2_OPTIONS_SUCCESS);
}

} // namespace
