// Through the module as a host runs it: the output for the settings of normal
// use is bit for bit what it was before the feedback loop had any bound.
#include "tests/support/Kernels.hpp"
#include "tests/support/Lv2Host.hpp"
#include "tests/support/SweepCases.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using Lv2Host::Instance;
namespace Port = Lv2Host;

// The kernel that the module's init picks here, as the engine's own choice
// in this process tells, under the key of SweepCases::recordKey.
std::string build()
{
    using namespace VornaPhaserDspDetail;
    const KernelChoice chosen = kernelChoiceOf(chooseKernel());
    for (const Kernels::Kernel& kernel : Kernels::allKernels())
        if (kernel.choice == chosen)
            return SweepCases::recordKey(kernel.name);
    return SweepCases::recordKey("unknown");
}

const std::map<std::string, std::vector<uint64_t>>& recordedOutputs()
{
    static const std::map<std::string, std::vector<uint64_t>> recorded = {
#include "tests/realtime/fixtures/normal-use-hashes.inc"
    };
    return recorded;
}

TEST(Module, NormalUseKeepsItsOutputBitForBit)
{
    const auto found = recordedOutputs().find(build());
    const bool recorded = found != recordedOutputs().end();
    const bool print = std::getenv("VORNA_PRINT_HASHES") != nullptr;
    if (!recorded && !print)
        GTEST_SKIP() << "no output recorded for " << build();
    const auto& settings = SweepCases::normalUse();
    if (recorded) {
        ASSERT_EQ(found->second.size(), settings.size());
    }
    std::string table;
    for (size_t i = 0; i < settings.size(); ++i) {
        const SweepCases::Setting& s = settings[i];
        SCOPED_TRACE(SweepCases::describe(s));
        const uint32_t block = 256;
        const auto n = static_cast<size_t>(1.5 * s.rate) / block * block;
        const std::vector<float> sweep = SweepCases::sweep(s.shape, s.sweepHz, s.rate, n);
        std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
        Signals::fillNoise(in[0], 1, 1.0f);
        Signals::fillNoise(in[1], 2, 1.0f);
        std::vector<float> out[2] = {std::vector<float>(n), std::vector<float>(n)};

        Instance p(s.rate, block);
        p.control(Port::color) = s.color;
        p.control(Port::depth) = s.depth;
        p.control(Port::cutoff) = s.cutoff;
        p.control(Port::mix) = s.mix;
        p.control(Port::phase) = s.phase;
        p.activate();
        for (size_t at = 0; at < n; at += block) {
            std::memcpy(p.buffer(Port::inLeft), &in[0][at], block * sizeof(float));
            std::memcpy(p.buffer(Port::inRight), &in[1][at], block * sizeof(float));
            std::memcpy(p.buffer(Port::inSweep), &sweep[at], block * sizeof(float));
            p.run(block);
            std::memcpy(&out[0][at], p.buffer(Port::outLeft), block * sizeof(float));
            std::memcpy(&out[1][at], p.buffer(Port::outRight), block * sizeof(float));
        }
        const uint64_t h = SweepCases::hash(out[0], out[1]);
        if (recorded) {
            EXPECT_EQ(h, found->second[i]);
        }
        char line[64];
        std::snprintf(line, sizeof line, "0x%016llxull,\n", static_cast<unsigned long long>(h));
        table += line;
    }
    if (print)
        std::printf("{\"%s\", {\n%s}},\n", build().c_str(), table.c_str());
}

} // namespace
