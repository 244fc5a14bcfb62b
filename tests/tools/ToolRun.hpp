// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Runs a shell command line and collects what it writes to standard output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ToolRun
{
    int exitCode; // -1 when the command could not start or did not exit
    std::string output;
};

inline ToolRun runCommand(const std::string& command)
{
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
