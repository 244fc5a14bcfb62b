// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/Diagnostics.hpp"
#include "tests/support/StderrLines.hpp"

#include <gtest/gtest.h>

#include <string>

// Pins the exact bytes that the diagnostics code writes to standard error, and the parser that
// reads such lines back. The output tests capture the stream around a call and compare the whole
// text, so colour codes, quotes and line feeds all count. The last test prints no diagnostics: it
// hands made-up lines to StderrLines::parseAssertion and checks which it accepts and how it splits
// them.
TEST(Diagnostics, AssertionLineHasTheExactBytes)
{
    testing::internal::CaptureStderr();
    Framework::printAssertionFailure("! fIsActive", "framework/PluginAdapter.cpp", 42);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\x1b[31massertion failure: \"! fIsActive\" in file "
              "framework/PluginAdapter.cpp, line 42\x1b[0m\n");
}

TEST(Diagnostics, ErrorIsTheMessageAndOneLineFeed)
{
    testing::internal::CaptureStderr();
    Framework::printError("Options feature missing, cannot continue!");
    // Arguments are filled in printf style. Neither format string holds a line feed, so both in
    // the expected text come from printError.
    Framework::printError("value %d of %s", 5, "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Options feature missing, cannot continue!\nvalue 5 of x\n");
}

TEST(Diagnostics, SafeCheckPrintsItsOwnTextOnlyWhenItFails)
{
    const int index = 6;
    testing::internal::CaptureStderr();
    const bool passed = SAFE_CHECK(index < 7);
    // clang-format off
    const int line = __LINE__; const bool failed = SAFE_CHECK(! (index < 7));
    // clang-format on
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(failed);
    // The number comes from __LINE__ on the same source line as the failing check, so it stays
    // right when the test moves.
    EXPECT_EQ(err, "\x1b[31massertion failure: \"! (index < 7)\" in file " + std::string(__FILE__) +
                       ", line " + std::to_string(line) + "\x1b[0m\n");
}

// The reader behind every test that checks assertion lines: it must take the exact
// layout and nothing near it, or those tests would pass on malformed output.
TEST(Diagnostics, AssertionLineReaderTakesTheExactLayoutOnly)
{
    const std::string red = "\x1b[31massertion failure: \"";
    const std::string reset = "\x1b[0m";
    struct Case
    {
        std::string line;
        bool valid;
        std::string condition, file;
    };
    // An accepted line is split at the last separator. In the second case the condition contains
    // the separator itself; splitting at the first would cut it to "s == " and push the rest into
    // the file name.
    const Case cases[] = {
        {red + "x != nullptr\" in file a/B.cpp, line 42" + reset, true, "x != nullptr", "a/B.cpp"},
        {red + "s == \" in file \"\" in file f.cpp, line 1" + reset, true, "s == \" in file \"",
         "f.cpp"},
        {red + "x\" in file , line 9" + reset, true, "x", ""},
        {red + "x\" in file f.cpp, line 42", false, "", ""},
        {red + "x\" in file f.cpp, line 42" + reset + " ", false, "", ""},
        {"assertion failure: \"x\" in file f.cpp, line 42" + reset, false, "", ""},
        {red + "x\" in file f.cpp, line 0" + reset, false, "", ""},
        {red + "x\" in file f.cpp, line 042" + reset, false, "", ""},
        {red + "x\" in file f.cpp, line 4a" + reset, false, "", ""},
        {red + "x\" in file f.cpp, line " + reset, false, "", ""},
        {red + "x\" file f.cpp, line 42" + reset, false, "", ""},
    };
    for (const Case& c : cases) {
        // No case expects "-", so a reader that accepts a line without filling in both texts is
        // caught, even where the expected file is empty.
        std::string condition = "-";
        std::string file = "-";
        EXPECT_EQ(StderrLines::parseAssertion(c.line, condition, file), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(condition, c.condition) << c.line;
            EXPECT_EQ(file, c.file) << c.line;
        }
    }
}
