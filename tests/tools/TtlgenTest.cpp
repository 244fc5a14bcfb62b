// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-ttlgen on a copy of the built module, as the build runs it: the progress
// lines always, and an exit status that tells whether the Turtle files were written.
#include "tests/tools/ToolRun.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char progress[] =
    "Writing manifest.ttl... done!\nWriting vorna-phaser-stereo-ext.ttl... done!\n";

ToolRun runTool(const fs::path& module, const std::string& redirect = "")
{
    // Through the emulator in a cross build: the shell cannot start the tool itself.
    const std::string command =
        VORNA_EMULATOR " '" VORNA_TTLGEN_EXE "' '" + module.string() + "' 2>/dev/null" + redirect;
    return runCommand(command);
}

// A bundle folder of its own holding a copy of the module.
struct Bundle
{
    fs::path path;
    fs::path module;
    Bundle()
    {
        std::string pattern = (fs::temp_directory_path() / "vorna-ttlgen-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
        module = path / "vorna-phaser-stereo-ext.so";
        fs::copy_file(VORNA_MODULE_PATH, module);
    }
    ~Bundle() { fs::remove_all(path); }
};

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TtlgenTool, WritesBothFilesAndSucceeds)
{
    const Bundle bundle;
    const ToolRun run = runTool(bundle.module);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, progress);
    EXPECT_EQ(readBytes(bundle.path / "manifest.ttl"),
              readBytes(VORNA_LV2_FIXTURES "/manifest.ttl"));
    EXPECT_EQ(readBytes(bundle.path / "vorna-phaser-stereo-ext.ttl"),
              readBytes(VORNA_LV2_FIXTURES "/vorna-phaser-stereo-ext.ttl"));
}

// A full device takes the file but fails the write: the messages stay, the status fails.
TEST(TtlgenTool, FailsWhenAFileCannotBeWritten)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (const char* name : {"manifest.ttl", "vorna-phaser-stereo-ext.ttl"}) {
        SCOPED_TRACE(name);
        const Bundle bundle;
        fs::create_symlink("/dev/full", bundle.path / name);
        const ToolRun run = runTool(bundle.module);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.output, progress);
    }
}

TEST(TtlgenTool, FailsWhenItsProgressCannotBeWritten)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const Bundle bundle;
    EXPECT_NE(runTool(bundle.module, " >/dev/full").exitCode, 0);
    EXPECT_EQ(readBytes(bundle.path / "manifest.ttl"),
              readBytes(VORNA_LV2_FIXTURES "/manifest.ttl"));
}

} // namespace
