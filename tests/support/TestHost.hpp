// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A minimal LV2 host side for the tests: a URID map, option lists, feature lists
// and capture of what the module prints.
#pragma once

#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/urid/urid.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestHost {

// The one URID map of the tests (UridMap.hpp).
using UridMap = Support::UridMap;

// An option list ending in the zero entry; values live as long as the list.
class Options
{
public:
    explicit Options(UridMap& map) : fMap(map) {}

    Options& add(const char* key, const char* type, int32_t value)
    {
        fInts.push_back(value);
        return push(key, type, sizeof(int32_t), &fInts.back());
    }
    Options& add(const char* key, const char* type, float value)
    {
        fFloats.push_back(value);
        return push(key, type, sizeof(float), &fFloats.back());
    }
    Options& add(const char* key, const char* type, double value)
    {
        fDoubles.push_back(value);
        return push(key, type, sizeof(double), &fDoubles.back());
    }

    // Reshape the last entry the way a careless host might fill it in. The
    // context as a C host stores it: any integer, not only the enumeration's.
    Options& context(uint32_t context)
    {
        static_assert(sizeof context == sizeof(LV2_Options_Context), "the field's own bytes");
        std::memcpy(&fEntries.back().context, &context, sizeof context);
        return *this;
    }
    Options& size(uint32_t size)
    {
        fEntries.back().size = size;
        return *this;
    }
    Options& withoutValue()
    {
        fEntries.back().value = nullptr;
        return *this;
    }

    const LV2_Options_Option* data()
    {
        fList = fEntries;
        fList.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        return fList.data();
    }

    const LV2_Feature* feature()
    {
        fFeature.data = const_cast<LV2_Options_Option*>(data());
        return &fFeature;
    }

private:
    Options& push(const char* key, const char* type, uint32_t size, const void* value)
    {
        fEntries.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, fMap.urid(key), size,
                                              fMap.urid(type), value});
        return *this;
    }

    UridMap& fMap;
    std::deque<int32_t> fInts;
    std::deque<float> fFloats;
    std::deque<double> fDoubles;
    std::vector<LV2_Options_Option> fEntries;
    std::vector<LV2_Options_Option> fList;
    LV2_Feature fFeature{LV2_OPTIONS__options, nullptr};
};

inline std::vector<const LV2_Feature*> features(std::initializer_list<const LV2_Feature*> list)
{
    std::vector<const LV2_Feature*> result(list);
    result.push_back(nullptr);
    return result;
}

// Redirects one standard stream (1 or 2) into a temporary file while alive.
class Capture
{
public:
    explicit Capture(int fd) : fFd(fd)
    {
        std::fflush(fd == 1 ? stdout : stderr);
        char name[] = "/tmp/vorna-lv2-capture-XXXXXX";
        fTemp = mkstemp(name);
        unlink(name);
        fSaved = dup(fd);
        dup2(fTemp, fd);
    }
    ~Capture() { finish(); }

    // Everything written so far; ends the capture.
    std::string text()
    {
        finish();
        std::string result;
        lseek(fTemp, 0, SEEK_SET);
        char buffer[4096];
        ssize_t got;
        while ((got = read(fTemp, buffer, sizeof(buffer))) > 0)
            result.append(buffer, static_cast<size_t>(got));
        return result;
    }

private:
    void finish()
    {
        if (fSaved < 0)
            return;
        std::fflush(fFd == 1 ? stdout : stderr);
        dup2(fSaved, fFd);
        close(fSaved);
        fSaved = -1;
    }

    int fFd;
    int fTemp = -1;
    int fSaved = -1;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fresh directory under /tmp, removed with its files at the end.
class TempDir
{
public:
    TempDir()
    {
        char name[] = "/tmp/vorna-lv2-test-XXXXXX";
        fPath = mkdtemp(name);
    }
    ~TempDir()
    {
        const std::string command = "rm -rf '" + fPath + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", fPath.c_str());
    }
    const std::string& path() const noexcept { return fPath; }

private:
    std::string fPath;
};

// Runs the body with the working directory set to dir.
template <typename Body> void inDirectory(const std::string& dir, Body body)
{
    char saved[4096];
    if (getcwd(saved, sizeof(saved)) == nullptr || chdir(dir.c_str()) != 0)
        std::abort();
    body();
    if (chdir(saved) != 0)
        std::abort();
}

} // namespace TestHost
