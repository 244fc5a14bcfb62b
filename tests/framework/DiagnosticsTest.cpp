#include "framework/Diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(err, "\x1b[31massertion failure: \"! (index < 7)\" in file " + std::string(__FILE__) +
                       ", line " + std::to_string(line) + "\x1b[0m\n");
}
