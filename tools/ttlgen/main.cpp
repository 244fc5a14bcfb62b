// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-ttlgen: writes an LV2 bundle's Turtle files by loading the bundle's module
// and calling its lv2_generate_ttl from inside the bundle folder.
//   vorna-ttlgen path/to/bundle.lv2/module.so
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using GenerateTtl = void (*)(const char* basename);

int fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "vorna-ttlgen: %s: %s\n", what,
                 detail != nullptr ? detail : "unknown error");
    return 1;
}

} // namespace

// Not a host call; allocates.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorna-ttlgen MODULE.so\n");
        return 2;
    }

    // Resolved before changing directory, so a relative path still finds the module.
    char resolved[PATH_MAX];
    if (realpath(argv[1], resolved) == nullptr)
        return fail(argv[1], std::strerror(errno));
    const std::string path(resolved);

    const std::string::size_type slash = path.rfind('/');
    const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    std::string basename = path.substr(slash + 1);
    const std::string::size_type dot = basename.rfind('.');
    if (dot != std::string::npos && dot != 0)
        basename.erase(dot);

    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail(path.c_str(), dlerror());

    const auto generate = reinterpret_cast<GenerateTtl>(dlsym(module, "lv2_generate_ttl"));
    if (generate == nullptr) {
        const int result = fail(path.c_str(), dlerror());
        dlclose(module);
        return result;
    }

    if (chdir(folder.c_str()) != 0) {
        const int result = fail(folder.c_str(), std::strerror(errno));
        dlclose(module);
        return result;
    }

    // The generator reports progress, not failures: a file it could not write or
    // close shows in errno, and its progress lines may have failed to go out too.
    errno = 0;
    generate(basename.c_str());
    const int fileError = errno;
    const bool outputFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    const int outputError = errno;
    dlclose(module);

    if (fileError != 0)
        return fail((folder + ": the Turtle files").c_str(), std::strerror(fileError));
    if (outputFailed)
        return fail("standard output", std::strerror(outputError));
    return 0;
}
