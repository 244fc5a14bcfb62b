#include "plugin/FlushToZero.hpp"
#include "plugin/PhaserPlugin.hpp"
#include "tests/plugin/PhaserBlock.hpp"

#include "tests/framework/CreationValues.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#if defined(VORNA_FLUSH_TO_ZERO_SSE)
#include <xmmintrin.h>
#endif

namespace {

#if defined(VORNA_FLUSH_TO_ZERO_SSE)
uint64_t readControl()
{
    return _mm_getcsr();
}
void writeControl(uint64_t value)
{
    _mm_setcsr(static_cast<unsigned>(value));
}
// Default, round toward zero, round up with the invalid flag already raised, the
// flush bits already on, and only denormals-are-zero on: each must come back as it was.
const std::vector<uint64_t> startingStates = {0x1f80, 0x7f80, 0x5f81, 0x9fc0, 0x1fc0, 0x9f80};
// The exception flags too must come back: nothing outside the guard raises them.
constexpr uint64_t statusBits = 0;
#elif defined(VORNA_FLUSH_TO_ZERO_FPCR)
uint64_t readControl()
{
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
void writeControl(uint64_t value)
{
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value) : "memory");
}
// Default, round toward zero, round up, flush already on.
const std::vector<uint64_t> startingStates = {0x0, 0xc00000, 0x400000, 0x1000000};
constexpr uint64_t statusBits = 0; // kept in FPSR, not here
#elif defined(VORNA_FLUSH_TO_ZERO_FPSCR)
uint64_t readControl()
{
    uint32_t value;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(value));
    return value;
}
void writeControl(uint64_t value)
{
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(static_cast<uint32_t>(value)) : "memory");
}
// Default, round toward zero, round up, default NaN on, flush already on.
const std::vector<uint64_t> startingStates = {0x0, 0xc00000, 0x400000, 0x2000000, 0x1000000};
// Comparison flags (NZCV), saturation (QC) and the cumulative exception flags:
// any floating-point comparison outside the guard, such as the bypass test,
// changes them.
constexpr uint64_t statusBits = 0xf800009f;
#else
uint64_t readControl()
{
    return 0;
}
void writeControl(uint64_t) {}
const std::vector<uint64_t> startingStates = {0};
constexpr uint64_t statusBits = 0;
#endif

// Puts the test thread's floating-point state back whatever a test did.
class FlushToZero : public WithCreationValues
{
protected:
    FlushToZero() : WithCreationValues(4800) {}
    void SetUp() override { fSaved = readControl(); }
    void TearDown() override { writeControl(fSaved); }

private:
    uint64_t fSaved = 0;
};

float timesOne(float value)
{
    volatile float one = 1.0f;
    return value * one;
}

} // namespace

TEST_F(FlushToZero, ScopeTreatsDenormalsAsZeroAndRestoresTheState)
{
    if (ScopedFlushToZero::bits == 0)
        GTEST_SKIP() << "no flush-to-zero control on this processor";

    volatile float denormal = 1e-39f;
    for (uint64_t state : startingStates) {
        SCOPED_TRACE(state);
        writeControl(state);
        uint64_t inside = 0;
        float flushed = -1.0f;
        {
            const ScopedFlushToZero scope;
            inside = readControl();
            flushed = timesOne(denormal);
        }
        const uint64_t after = readControl();
        writeControl(startingStates[0]);
        EXPECT_EQ(inside, state | ScopedFlushToZero::bits);
        EXPECT_EQ(flushed, 0.0f);
        EXPECT_EQ(after, state);
    }
    EXPECT_NE(timesOne(denormal), 0.0f); // and denormals are back outside the scope
}

TEST_F(FlushToZero, RunLeavesTheControlStateAsItFoundIt)
{
    // Both paths: the engine's (which switches flush-to-zero on) and the copy.
    for (float bypass : {0.0f, 1.0f}) {
        for (uint64_t state : startingStates) {
            SCOPED_TRACE(std::to_string(bypass) + " " + std::to_string(state));
            PhaserPlugin plugin;
            plugin.setParameterValue(0, bypass);
            PhaserBlock block;
            block.next();
            block.fillSweep(1e-39f); // denormal input as well
            writeControl(state);
            block.run(plugin);
            const uint64_t after = readControl();
            writeControl(startingStates[0]);
            EXPECT_EQ(after & ~statusBits, state);
        }
    }
}
