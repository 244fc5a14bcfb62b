// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Description texts for plugin shapes the phaser does not have, built from a
// test plugin through the same adapter the generator uses.
#include "lv2/TtlGenerator.hpp"

#include "framework/PluginInternal.hpp"
#include "tests/lv2/TestPlugin.hpp"
#include "tests/support/TestHost.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

using namespace Framework;
using TestHost::Capture;

namespace {

// The buffer size and sample rate reach the plugin through two globals that are read while it is
// created. They must be set before the adapter is made, and are put back to 0 so that they don't
// leak into a later creation.
std::unique_ptr<PluginAdapter> makeAdapter()
{
    nextBufferSize = 512;
    nextSampleRate = 44100.0;
    auto adapter = std::make_unique<PluginAdapter>(nullptr, nullptr);
    nextBufferSize = 0;
    nextSampleRate = 0.0;
    return adapter;
}

// The parameter has to be in testSetup before makeAdapter() creates the plugin from it. The result
// is a copy, as the text's buffer ends with this function.
std::string controlPorts(const TestParameter& parameter)
{
    testSetup.parameters = {parameter};
    const auto adapter = makeAdapter();
    String text;
    appendControlPorts(*adapter, text);
    return text.buffer();
}

// The hints are taken as they are: 0 gives a parameter that is not even automatable.
TestParameter parameter(uint32_t hints, float value = 0.5f)
{
    TestParameter p;
    p.hints = hints;
    p.value = value;
    return p;
}

struct PortCase
{
    const char* name;
    TestParameter parameter;
    // The complete text of the port, compared character for character, spaces and line ends
    // included.
    const char* text;
};

// The cases carry their own TestParameter, built when the tests are registered, so the reset
// before each test doesn't disturb them.
class ControlPort : public ::testing::TestWithParam<PortCase>
{
protected:
    void SetUp() override { resetTestPlugin(); }
};

TEST_P(ControlPort, IsWrittenAsExpected)
{
    EXPECT_EQ(controlPorts(GetParam().parameter), GetParam().text);
}

// An output marked as bypass has to keep its own name, symbol and range rather than turn into the
// "Enabled" port. Its value of 0.3 appears nowhere in the text.
TestParameter outputBypass()
{
    TestParameter p = parameter(hintOutput, 0.3f);
    p.designation = designationBypass;
    p.name = "Level";
    p.symbol = "level";
    return p;
}

// Without a symbol of its own the port gets "lv2_port_4" while its index is 5, so the number in
// the made-up symbol is one lower than the index.
TestParameter emptySymbol()
{
    TestParameter p = parameter(hintAutomatable);
    p.symbol = "";
    return p;
}

// Fractions show which way the numbers are cut: 2.9 becomes 2, 7.9 becomes 7 and -0.5 becomes 0,
// where rounding down would give -1.
TestParameter integer()
{
    TestParameter p = parameter(hintAutomatable | hintInteger, 2.9f);
    p.min = -0.5f;
    p.max = 7.9f;
    return p;
}

// Uses the optional parts together, which fixes their order: the short name before the range, then
// the scale points, the unit and the comment.
TestParameter enumeration()
{
    TestParameter p = parameter(hintAutomatable, 0.0f);
    p.name = "Mode";
    p.shortName = "Md";
    p.symbol = "mode";
    p.unit = "ms";
    p.description = "Pick one";
    p.enumValues = {{0.0f, "Off"}, {1.0f, "On"}};
    p.restricted = true;
    return p;
}

// The plugin's bypass of 0 is written as an enabled port with default 1. The parameter's own name
// and symbol give way to "Enabled" and "lv2_enabled".
TestParameter bypass()
{
    TestParameter p = parameter(hintAutomatable | hintBoolean | hintInteger, 0.0f);
    p.designation = designationBypass;
    return p;
}

// The index is 5 throughout, as the plugin's five audio ports come first and each case has one
// parameter. A trigger is written as toggled too, though it has no boolean hint.
INSTANTIATE_TEST_SUITE_P(
    , ControlPort,
    ::testing::Values(
        // An output never gets a default, the enabled form or the non-automable lines.
        PortCase{"outputWithBypassDesignation", outputBypass(),
                 "    lv2:port [\n"
                 "        a lv2:OutputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"\"\"Level\"\"\" ;\n"
                 "        lv2:symbol \"level\" ;\n"
                 "        lv2:minimum 0.000000 ;\n"
                 "        lv2:maximum 1.000000 ;\n"
                 "    ] ;\n"
                 "\n"},
        PortCase{"emptySymbol", emptySymbol(),
                 "    lv2:port [\n"
                 "        a lv2:InputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"\"\"Param\"\"\" ;\n"
                 "        lv2:symbol \"lv2_port_4\" ;\n"
                 "        lv2:default 0.500000 ;\n"
                 "        lv2:minimum 0.000000 ;\n"
                 "        lv2:maximum 1.000000 ;\n"
                 "    ] ;\n"
                 "\n"},
        PortCase{"integerTruncatesTowardZero", integer(),
                 "    lv2:port [\n"
                 "        a lv2:InputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"\"\"Param\"\"\" ;\n"
                 "        lv2:symbol \"param\" ;\n"
                 "        lv2:default 2 ;\n"
                 "        lv2:minimum 0 ;\n"
                 "        lv2:maximum 7 ;\n"
                 "        lv2:portProperty lv2:integer ;\n"
                 "    ] ;\n"
                 "\n"},
        PortCase{"enumerationWithUnitAndComment", enumeration(),
                 "    lv2:port [\n"
                 "        a lv2:InputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"\"\"Mode\"\"\" ;\n"
                 "        lv2:symbol \"mode\" ;\n"
                 "        lv2:shortName \"\"\"Md\"\"\" ;\n"
                 "        lv2:default 0.000000 ;\n"
                 "        lv2:minimum 0.000000 ;\n"
                 "        lv2:maximum 1.000000 ;\n"
                 "        lv2:portProperty lv2:enumeration ;\n"
                 "        lv2:scalePoint [\n"
                 "            rdfs:label  \"\"\"Off\"\"\" ;\n"
                 "            rdf:value 0.000000 ;\n"
                 "        ] ,\n"
                 "        [\n"
                 "            rdfs:label  \"\"\"On\"\"\" ;\n"
                 "            rdf:value 1.000000 ;\n"
                 "        ] ;\n"
                 "\n"
                 "        unit:unit unit:ms ;\n"
                 "        rdfs:comment \"\"\"Pick one\"\"\" ;\n"
                 "    ] ;\n"
                 "\n"},
        PortCase{
            "notAutomatable", parameter(0),
            "    lv2:port [\n"
            "        a lv2:InputPort, lv2:ControlPort ;\n"
            "        lv2:index 5 ;\n"
            "        lv2:name \"\"\"Param\"\"\" ;\n"
            "        lv2:symbol \"param\" ;\n"
            "        lv2:default 0.500000 ;\n"
            "        lv2:minimum 0.000000 ;\n"
            "        lv2:maximum 1.000000 ;\n"
            "        lv2:portProperty <http://lv2plug.in/ns/ext/port-props#expensive> ,\n"
            "                         <http://kxstudio.sf.net/ns/lv2ext/props#NonAutomable> ;\n"
            "    ] ;\n"
            "\n"},
        PortCase{"trigger", parameter(hintAutomatable | hintTrigger, 0.0f),
                 "    lv2:port [\n"
                 "        a lv2:InputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"\"\"Param\"\"\" ;\n"
                 "        lv2:symbol \"param\" ;\n"
                 "        lv2:default 0.000000 ;\n"
                 "        lv2:minimum 0.000000 ;\n"
                 "        lv2:maximum 1.000000 ;\n"
                 "        lv2:portProperty <http://lv2plug.in/ns/ext/port-props#trigger> ;\n"
                 "        lv2:portProperty lv2:toggled ;\n"
                 "    ] ;\n"
                 "\n"},
        PortCase{"onlyTheBypass", bypass(),
                 "    lv2:port [\n"
                 "        a lv2:InputPort, lv2:ControlPort ;\n"
                 "        lv2:index 5 ;\n"
                 "        lv2:name \"Enabled\" ;\n"
                 "        lv2:symbol \"lv2_enabled\" ;\n"
                 "        lv2:default 1 ;\n"
                 "        lv2:minimum 0 ;\n"
                 "        lv2:maximum 1 ;\n"
                 "        lv2:portProperty lv2:toggled , lv2:integer ;\n"
                 "        lv2:designation lv2:enabled ;\n"
                 "    ] ;\n"
                 "\n"}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// One restricted value is not enough, nor are two unrestricted ones; only the third case gets the
// enumeration line. The scale points themselves are written in all three.
TEST(Lv2ControlPorts, EnumerationLineNeedsTwoValuesAndRestriction)
{
    struct Case
    {
        std::vector<std::pair<float, std::string>> values;
        bool restricted;
        bool enumeration;
    };
    const Case cases[] = {
        {{{1.0f, "One"}}, true, false},
        {{{1.0f, "One"}, {2.0f, "Two"}}, false, false},
        {{{1.0f, "One"}, {2.0f, "Two"}, {3.0f, "Three"}}, true, true},
    };
    for (const Case& c : cases) {
        // These tests have no fixture, so each round resets the plugin itself.
        resetTestPlugin();
        TestParameter p = parameter(hintAutomatable);
        p.enumValues = c.values;
        p.restricted = c.restricted;
        const std::string text = controlPorts(p);
        EXPECT_EQ(text.find("lv2:enumeration") != std::string::npos, c.enumeration) << text;
        // Looks for the last value's label, which shows that the list was written to its end,
        // whether or not the enumeration line is there.
        EXPECT_NE(text.find("            rdfs:label  \"\"\"" + c.values.back().second +
                            "\"\"\" ;\n"
                            "            rdf:value "),
                  std::string::npos);
    }
}

// Only the listed spellings map to a unit known to LV2, and "%" becomes "pc". Any other spelling,
// even one that differs only in case, is described in place as a unit of its own.
TEST(Lv2ControlPorts, UnitsAreMatchedExactly)
{
    const std::pair<const char*, const char*> known[] = {
        {"db", "db"},   {"dB", "db"},   {"hz", "hz"}, {"Hz", "hz"}, {"khz", "khz"}, {"kHz", "khz"},
        {"mhz", "mhz"}, {"mHz", "mhz"}, {"ms", "ms"}, {"s", "s"},   {"%", "pc"},
    };
    for (const auto& [unit, name] : known) {
        resetTestPlugin();
        TestParameter p = parameter(hintAutomatable);
        p.unit = unit;
        // The search text runs from the maximum line to the end of the port, so nothing may stand
        // between the range and the unit or after it.
        EXPECT_NE(controlPorts(p).find(
                      std::string("        lv2:maximum 1.000000 ;\n        unit:unit unit:") +
                      name + " ;\n    ] ;\n"),
                  std::string::npos)
            << unit;
    }

    // "HZ" and "Ms" differ from known units by case alone and must not match. For "HZ" the label
    // and symbol are the text itself and the render format is "%f HZ".
    for (const char* unit : {"HZ", "deg", "Ms"}) {
        resetTestPlugin();
        TestParameter p = parameter(hintAutomatable);
        p.unit = unit;
        const std::string u(unit);
        EXPECT_NE(controlPorts(p).find("        unit:unit [\n"
                                       "            a unit:Unit ;\n"
                                       "            rdfs:label  \"" +
                                       u + "\" ;\n            unit:symbol \"" + u +
                                       "\" ;\n            unit:render \"%f " + u +
                                       "\" ;\n        ] ;\n"),
                  std::string::npos)
            << unit;
    }
}

// No parameters, no description, a licence name, no home page, a version with
// its high byte set, and side-chain and CV audio ports, against a written text.
TEST(Lv2Description, OfAnUnusualPlugin)
{
    resetTestPlugin();
    testSetup.parameters.clear();
    testSetup.description = "";
    testSetup.license = "ISC";
    testSetup.homePage = "";
    testSetup.version = 0x010203;
    // Index 0 is the first audio input and index 4 the second output, as the inputs and outputs
    // share one row of hints.
    testSetup.audioHints[0] = audioHintCV | audioHintSidechain;
    testSetup.audioHints[4] = audioHintCV;

    const auto adapter = makeAdapter();
    const std::string text = buildPluginDescription(*adapter).buffer();
    // Compared with the whole fixture file, so a change to the written layout needs the same
    // change there.
    EXPECT_EQ(text, TestHost::readFile(VORNA_LV2_FIXTURES "/unusual-plugin.ttl"));
}

TEST(Lv2Generate, ResetsTheCreationValuesAndTakesNullAsEmptyName)
{
    resetTestPlugin();
    TestHost::TempDir dir;
    // Values other than 0, so that the reset expected below can be told from globals that were
    // never touched.
    nextBufferSize = 77;
    nextSampleRate = 1.0;
    Capture out(1);
    // Starts at a value that the expected 0 can't be confused with, in case the function below is
    // never run.
    int error = -1;
    // The generator writes to the current directory, so it has to run inside the temporary one.
    TestHost::inDirectory(dir.path(), [&] {
        errno = EINVAL; // whatever came before, a call that writes both files clears it
        lv2_generate_ttl(nullptr);
        // Read at once, before leaving the directory or a later check can change errno.
        error = errno;
    });
    // With null as the name the files are called ".ttl" and ".so", exactly as an empty string
    // would give.
    EXPECT_EQ(out.text(), "Writing manifest.ttl... done!\nWriting .ttl... done!\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(nextBufferSize, 0u);
    EXPECT_EQ(nextSampleRate, 0.0);

    const std::string manifest = TestHost::readFile(dir.path() + "/manifest.ttl");
    EXPECT_NE(manifest.find("    lv2:binary <.so> ;\n    rdfs:seeAlso <.ttl> .\n\n\n"),
              std::string::npos);
    EXPECT_NE(TestHost::readFile(dir.path() + "/.ttl").find("lv2:minorVersion 2 .\n\n"),
              std::string::npos);
}

// The progress lines stay; errno tells the bundle tool what went wrong.
TEST(Lv2Generate, ReportsDoneEvenWhenNothingCanBeWritten)
{
    resetTestPlugin();
    TestHost::TempDir dir;
    // Made inside the temporary directory and removed again while it is the current one. The
    // process then stands in a directory without a name, where creating any file fails with
    // ENOENT.
    const std::string gone = dir.path() + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    Capture out(1);
    int error = 0;
    TestHost::inDirectory(gone, [&] {
        rmdir(gone.c_str()); // even root cannot create files in a removed directory
        lv2_generate_ttl("x");
        error = errno;
    });
    // The same lines as after a success, so the output alone can't tell the two apart.
    EXPECT_EQ(out.text(), "Writing manifest.ttl... done!\nWriting x.ttl... done!\n");
    EXPECT_EQ(error, ENOENT);
}

} // namespace
