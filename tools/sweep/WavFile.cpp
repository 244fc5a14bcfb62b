// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tools/sweep/WavFile.hpp"

namespace VornaSweep {

namespace {

// Appends the low byte first on any host: 18 in 4 bytes becomes 18, 0, 0, 0. bytes must not exceed
// 4, the width of value.
void put(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// Copies exactly four characters, so the trailing space in "fmt " is required.
void tag(std::string& out, const char* fourcc)
{
    out.append(fourcc, 4);
}

} // namespace

std::string floatWavHeader(uint32_t sampleRate, uint64_t frames)
{
    constexpr uint32_t channels = 1, bytesPerSample = 4;
    constexpr uint32_t fmtSize = 18, factSize = 4;
    // Fits only while frames stays below 2^30; callers must limit it.
    const uint32_t dataSize = uint32_t(frames * bytesPerSample);
    std::string out;
    tag(out, "RIFF");
    // Counts everything after this field: 4 + 26 + 12 + 8 = 50 bytes plus the samples.
    put(out, 4 + (8 + fmtSize) + (8 + factSize) + (8 + dataSize), 4);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put(out, fmtSize, 4);
    put(out, 3, 2); // WAVE_FORMAT_IEEE_FLOAT
    put(out, channels, 2);
    put(out, sampleRate, 4);
    put(out, sampleRate * channels * bytesPerSample, 4);
    put(out, channels * bytesPerSample, 2);
    put(out, 8 * bytesPerSample, 2);
    put(out, 0, 2); // the extension's size: none
    tag(out, "fact");
    put(out, factSize, 4);
    put(out, uint32_t(frames), 4);
    tag(out, "data");
    put(out, dataSize, 4);
    return out;
}

} // namespace VornaSweep
