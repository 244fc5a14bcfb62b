// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A built module loaded as hosts load it: dlopen, then lv2_descriptor. Each
// path is loaded once per process and stays loaded.
#pragma once

#include "lv2/core/lv2.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Support {

class Module
{
public:
    // Not a host call, allocates: the module at path, loaded on first use.
    static const Module& at(const char* path)
    {
        static Module loaded[4];
        for (Module& m : loaded) {
            if (m.fPath == nullptr) {
                m.fPath = path;
                m.fHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
                if (m.fHandle == nullptr)
                    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
            }
            if (std::strcmp(m.fPath, path) == 0)
                return m;
        }
        std::fprintf(stderr, "too many modules for the test kit\n");
        std::abort();
    }

    // For the tests that cannot go on without the module.
    static const Module& atOrAbort(const char* path)
    {
        const Module& m = at(path);
        if (!m.loaded() || m.descriptor(0) == nullptr)
            std::abort();
        return m;
    }

    bool loaded() const noexcept { return fHandle != nullptr; }

    template <typename Function> Function symbol(const char* name) const
    {
        return fHandle != nullptr ? reinterpret_cast<Function>(dlsym(fHandle, name)) : nullptr;
    }

    // Null beyond the module's last plugin, or without the module.
    const LV2_Descriptor* descriptor(uint32_t index) const
    {
        const auto entry = symbol<LV2_Descriptor_Function>("lv2_descriptor");
        return entry != nullptr ? entry(index) : nullptr;
    }

    // How many plugins the module holds.
    uint32_t count() const
    {
        uint32_t n = 0;
        while (descriptor(n) != nullptr)
            ++n;
        return n;
    }

private:
    // Never closed: a module's code must outlive every instance, and valgrind
    // names the module's frames in its reports only while it is mapped.
    Module() = default;

    const char* fPath = nullptr;
    void* fHandle = nullptr;
};

} // namespace Support
