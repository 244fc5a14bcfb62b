// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tools/sweep/Sweep.hpp"

#include "tests/support/PhaserReference.hpp"
#include "tests/tools/ToolRun.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using VornaSweep::Shape;

namespace {

struct ValueCase
{
    Shape shape;
    double phase;
    float expected;
};

TEST(Sweep, ShapesOverOneCycle)
{
    const ValueCase cases[] = {
        {Shape::RampUp, 0.0, 0.0f},
        {Shape::RampUp, 0.25, 0.25f},
        {Shape::RampUp, 0.999, 0.999f},
        {Shape::RampDown, 0.0, 1.0f},
        {Shape::RampDown, 0.25, 0.75f},
        {Shape::Triangle, 0.0, 0.0f},
        {Shape::Triangle, 0.25, 0.5f},
        {Shape::Triangle, 0.5, 1.0f},
        {Shape::Triangle, 0.75, 0.5f},
        {Shape::Sine, 0.0, 0.0f},
        {Shape::Sine, 0.25, 0.5f},
        {Shape::Sine, 0.5, 1.0f},
        {Shape::Sine, 0.75, 0.5f},
        // The phase is a cycle position: whole cycles and negative offsets wrap.
        {Shape::RampUp, 3.25, 0.25f},
        {Shape::RampUp, -0.25, 0.75f},
        {Shape::Triangle, -0.75, 0.5f},
    };
    for (const ValueCase& c : cases)
        EXPECT_NEAR(VornaSweep::shapeValue(c.shape, c.phase), c.expected, 1e-6)
            << VornaSweep::shapeName(c.shape) << " at " << c.phase;
}

TEST(Sweep, RatePhaseAndTempoPlaceSamples)
{
    // 0.5 Hz at 8000 Hz from a quarter cycle: frame n sits at 0.25 + n / 16000.
    VornaSweep::Settings s;
    s.shape = Shape::RampUp;
    s.rateHz = 0.5;
    s.phase = 0.25;
    s.sampleRate = 8000.0;
    std::array<float, 4> out{};
    VornaSweep::generate(s, 12000, out.data(), out.size());
    // Frame 12000 is 0.75 cycles on: 0.25 + 0.75 wraps to 0.
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[1], 1.0f / 16000.0f, 1e-6);

    // 120 BPM, 4 beats per cycle: 0.5 Hz, the same signal.
    EXPECT_DOUBLE_EQ(VornaSweep::rateFromTempo(120.0, 4.0), 0.5);

    // Far into a long file the position is still exact (no accumulated drift).
    s.phase = 0.0;
    s.rateHz = 3.0;
    s.sampleRate = 48000.0;
    VornaSweep::generate(s, 48000ull * 3600 + 4000, out.data(), 1);
    EXPECT_NEAR(out[0], 0.25f, 1e-6);
}

// Vorna sweep renders whole blocks through renderShape, which counts frames in a
// double and takes whole cycles through an int32_t where both are exact. Each
// sample must be the one shapeValue gives for its frame's position, bit for
// bit, on both sides of every limit of that shortcut.
TEST(Sweep, RenderedBlocksAreShapeValueOfEveryFramesPosition)
{
    struct Block
    {
        const char* what;
        Shape shape;
        double phase, origin, cyclesPerFrame;
        uint64_t firstFrame;
        uint32_t count;
    };
    const Block blocks[] = {
        {"free run from the start", Shape::RampUp, 0.0, 0.0, 0.5 / 48000.0, 0, 4096},
        {"an hour into a song, negative offset", Shape::Triangle, -0.25, 1234.5678,
         2.0 / 48000.0 / 4.0, 48000ull * 3600, 4096},
        {"backwards through zero, whole and negative positions", Shape::RampUp, 0.0, 2.0, -0.25, 0,
         64},
        {"backwards from -0.0", Shape::RampUp, -0.0, -0.0, -1.0 / 4096.0, 0, 64},
        {"backwards, slowly, every shape", Shape::RampDown, 0.125, 0.001, -3e-7, 1000, 8192},
        {"20 cycles per frame", Shape::Sine, 0.1, 0.0, 20.0, 7, 256},
        {"positions beyond 2^31 cycles", Shape::RampDown, 0.3, 3e9, 1e-3, 0, 512},
        {"crossing 2^31 cycles inside the block", Shape::Sine, 0.0, 2147483647.5, 1e-3, 0, 1024},
        {"back from beyond -2^31 cycles inside the block", Shape::Triangle, 0.0, -2147483650.5,
         1e-3, 0, 4096},
        {"frame numbers beyond 2^53", Shape::RampUp, 0.0, 0.0, 2e-7, (uint64_t(1) << 53) - 10, 64},
    };
    const Shape shapes[] = {Shape::RampUp, Shape::RampDown, Shape::Triangle, Shape::Sine};
    auto bits = [](float x) {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (const Block& block : blocks) {
        for (const Shape shape : shapes) {
            if (shape != block.shape && block.count > 1024)
                continue; // the long blocks for their own shape only
            SCOPED_TRACE(std::string(block.what) + ", " + VornaSweep::shapeName(shape));
            std::vector<float> a(block.count, 9.0f);
            VornaSweep::renderShape(shape, block.phase, block.origin, block.cyclesPerFrame,
                                    block.firstFrame, a.data(), block.count);
            size_t wrong = 0;
            for (uint32_t i = 0; i < block.count; ++i) {
                const float expected = VornaSweep::shapeValue(
                    shape, block.phase + (block.origin +
                                          double(block.firstFrame + i) * block.cyclesPerFrame));
                if (bits(a[i]) != bits(expected) && ++wrong <= 3)
                    ADD_FAILURE() << "frame " << i << ": " << a[i] << " where shapeValue gives "
                                  << expected;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// A travel is made for the phaser's table as the engine fills it: the rows the
// sweep reads it by are the reference model's, the positions it gives for a
// fraction are where the table holds that fraction, and Centre and Depth cut
// at the ends of the range. With the whole range, every sample stays the
// shape's, bit for bit.
TEST(Sweep, TravelReadsThePhasersOwnTable)
{
    PhaserReference::PhaserOf<float> phaser;
    phaser.init(48000.0f);
    for (int row = 0; row <= 128; ++row) {
        const float expected = phaser.table[row % 128];
        EXPECT_NEAR(VornaSweep::rangeFraction(row / 128.0), expected, 6e-8) << "row " << row;
        if (row < 64) { // the falling half, where every fraction has one place
            EXPECT_NEAR(VornaSweep::positionForFraction(expected), row / 128.0, 1e-7)
                << "row " << row;
        }
    }
    // Row 64 holds -8.1e-8, just below the bottom: 0 lies a hair before it.
    EXPECT_NEAR(VornaSweep::positionForFraction(0.0), 0.5, 2e-7);
    EXPECT_EQ(VornaSweep::positionForFraction(2.0), 0.0);

    struct TravelCase
    {
        double centre, depth, low, high;
    };
    const TravelCase travels[] = {
        {0.5, 1.0, 0.0, 1.0},  {0.3, 0.4, 0.1, 0.5}, {0.9, 0.6, 0.6, 1.0},
        {0.1, 0.5, 0.0, 0.35}, {0.7, 0.0, 0.7, 0.7},
    };
    for (const TravelCase& t : travels) {
        const VornaSweep::Travel travel = VornaSweep::travelFor(t.centre, t.depth);
        EXPECT_NEAR(travel.low, t.low, 1e-12) << t.centre << " " << t.depth;
        EXPECT_NEAR(travel.high, t.high, 1e-12) << t.centre << " " << t.depth;
        EXPECT_EQ(travel.full(), t.low == 0.0 && t.high == 1.0) << t.centre << " " << t.depth;
    }

    VornaSweep::Settings s;
    s.rateHz = 0.7;
    s.phase = 0.1;
    for (const Shape shape : {Shape::RampUp, Shape::RampDown, Shape::Triangle, Shape::Sine}) {
        s.shape = shape;
        std::array<float, 4096> out{};
        VornaSweep::generate(s, 1000, out.data(), out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const float expected =
                VornaSweep::shapeValue(shape, 0.1 + double(1000 + i) * 0.7 / 48000.0);
            ASSERT_EQ(std::memcmp(&out[i], &expected, sizeof expected), 0)
                << VornaSweep::shapeName(shape) << ", frame " << i;
        }
    }
}

// Runs the tool in `dir` (the current folder when empty).
ToolRun runTool(const std::string& args, const std::string& dir = "")
{
    const std::string cd = dir.empty() ? "" : "cd '" + dir + "' && ";
    // Through the emulator in a cross build: the shell cannot start the tool itself.
    const std::string command = cd + VORNA_EMULATOR " '" + VORNA_SWEEP_EXE + "' " + args + " 2>&1";
    return runCommand(command);
}

struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorna-sweep-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SweepTool, WritesMonoFloatWavWithTheGeneratedValues)
{
    TempDir dir;
    const std::string file = (dir.path / "s.wav").string();
    const ToolRun run = runTool("--shape triangle --tempo 90 --beats 2 --phase=0.1 --length 0.5 "
                                "--sample-rate 44100 '" +
                                file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(info.frames, 22050);
    std::vector<float> got(size_t(info.frames)), want(got.size());
    sf_readf_float(f, got.data(), info.frames);
    sf_close(f);

    VornaSweep::Settings s;
    s.shape = Shape::Triangle;
    s.rateHz = 0.75;
    s.phase = 0.1;
    s.sampleRate = 44100.0;
    VornaSweep::generate(s, 0, want.data(), want.size());
    EXPECT_EQ(got, want);

    // The same arguments give the same bytes: no time stamps in the file.
    const std::string again = (dir.path / "t.wav").string();
    ASSERT_EQ(runTool("--shape triangle --tempo 90 --beats 2 --phase=0.1 --length 0.5 "
                      "--sample-rate 44100 '" +
                      again + "'")
                  .exitCode,
              0);
    EXPECT_EQ(readBytes(file), readBytes(again));
}

TEST(SweepTool, HelpExplainsTheOptions)
{
    const ToolRun run = runTool("--help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word :
         {"--shape", "--rate", "--tempo", "--beats", "--phase", "--centre", "--depth", "--length",
          "--sample-rate", "--like", "ramp-down", "triangle", "sine"})
        EXPECT_NE(run.output.find(word), std::string::npos) << word;
}

TEST(SweepTool, BadArgumentsFailWithAMessage)
{
    struct Case
    {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"", "no output file given"},
        {"a.wav b.wav", "more than one output file given"},
        {"--speed 2 a.wav", "unknown option '--speed'"},
        {"a.wav --rate", "option '--rate' needs a value"},
        {"--rate fast a.wav", "'fast' is not a number (--rate)"},
        {"--rate 1e999 a.wav", "'1e999' is not a number (--rate)"},
        {"--rate 0 a.wav", "the rate must be above 0 Hz"},
        {"--rate 30000 a.wav", "the rate must not exceed half the sample rate"},
        {"--tempo -120 a.wav", "the tempo must be above 0 BPM"},
        {"--beats 0 --tempo 120 a.wav", "the beats per cycle must be above 0"},
        {"--beats 8 a.wav", "--beats needs --tempo"},
        {"--rate 1 --tempo 120 a.wav", "--rate and --tempo exclude each other"},
        {"--shape square a.wav", "unknown shape 'square'"},
        {"--length 0 a.wav", "the length must be above 0 seconds"},
        {"--length 1e-6 a.wav", "the length is shorter than one sample"},
        {"--length 1e6 a.wav", "the length is too long for a WAV file"},
        {"--sample-rate 44100.5 a.wav", "the sample rate must be a whole number"},
        {"--sample-rate 100 a.wav", "the sample rate must be a whole number"},
        {"--phase nan a.wav", "'nan' is not a number (--phase)"},
        {"--centre 101 a.wav", "the centre must be from 0 to 100 %"},
        {"--centre=-1 a.wav", "the centre must be from 0 to 100 %"},
        {"--depth 100.5 a.wav", "the depth must be from 0 to 100 %"},
        {"--depth low a.wav", "'low' is not a number (--depth)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // ToolRun inside the temporary folder so that a wrongly accepted case
        // leaves nothing behind.
        const ToolRun run = runTool(c.args, dir.path.string());
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_NE(run.output.find(std::string("vorna-sweep: ") + c.message), std::string::npos)
            << c.args << " -> " << run.output;
        EXPECT_NE(run.output.find("--help"), std::string::npos) << c.args;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(SweepTool, UnwritableOutputFails)
{
    const ToolRun run = runTool("--length 0.1 /nonexistent-dir/s.wav");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("vorna-sweep: cannot write '/nonexistent-dir/s.wav'"),
              std::string::npos)
        << run.output;
}

} // namespace

uint32_t le(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// Float data wants the WAVEFORMATEX form: a fmt chunk of 18 bytes whose last
// two hold the extension's size, and a fact chunk with the frame count. Without
// them sox warns "wave header missing extended part of fmt chunk".
TEST(SweepTool, WritesTheFloatFmtChunkWithItsExtensionAtAnyRate)
{
    TempDir dir;
    for (const int rate : {1000, 44100, 48000, 768000}) {
        const std::string file = (dir.path / ("s" + std::to_string(rate) + ".wav")).string();
        ASSERT_EQ(runTool("--length 0.25 --sample-rate " + std::to_string(rate) + " '" + file + "'")
                      .exitCode,
                  0);
        const std::string bytes = readBytes(file);
        const uint32_t frames = uint32_t(rate / 4);
        ASSERT_EQ(bytes.size(), 58 + 4 * size_t(frames)) << rate;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(le(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le(bytes, 16, 4), 18u) << "fmt chunk size at " << rate;
        EXPECT_EQ(le(bytes, 20, 2), 3u); // WAVE_FORMAT_IEEE_FLOAT
        EXPECT_EQ(le(bytes, 22, 2), 1u);
        EXPECT_EQ(le(bytes, 24, 4), uint32_t(rate));
        EXPECT_EQ(le(bytes, 28, 4), uint32_t(rate) * 4);
        EXPECT_EQ(le(bytes, 32, 2), 4u);
        EXPECT_EQ(le(bytes, 34, 2), 32u);
        EXPECT_EQ(le(bytes, 36, 2), 0u); // no more extension
        EXPECT_EQ(bytes.substr(38, 4), "fact");
        EXPECT_EQ(le(bytes, 42, 4), 4u);
        EXPECT_EQ(le(bytes, 46, 4), frames);
        EXPECT_EQ(bytes.substr(50, 4), "data");
        EXPECT_EQ(le(bytes, 54, 4), 4 * frames);

        // libsndfile logs what it finds odd in a header with "***" or "Should".
        SF_INFO info{};
        SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << rate;
        char log[4096] = {};
        sf_command(f, SFC_GET_LOG_INFO, log, sizeof log);
        sf_close(f);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(info.frames, sf_count_t(frames));
        EXPECT_EQ(std::strstr(log, "***"), nullptr) << log;
        EXPECT_EQ(std::strstr(log, "hould"), nullptr) << log;

        // sox, where the tests have it, says every warning at -V3.
        const ToolRun sox = runCommand("command -v sox >/dev/null || exit 77; sox -V3 '" + file +
                                       "' -n 2>&1 | grep -i warn");
        if (sox.exitCode != 77) {
            EXPECT_EQ(sox.output, "") << rate;
        }
    }
}

void writeInput(const std::string& path, int rate, int channels, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> silence(size_t(frames) * size_t(channels));
    sf_writef_short(f, silence.data(), frames);
    sf_close(f);
}

TEST(SweepTool, LikeTakesTheRateAndLengthOfAnInput)
{
    TempDir dir;
    const std::string input = (dir.path / "in.wav").string();
    writeInput(input, 44100, 2, 145531); // 3.3 s and a frame, at 44.1 kHz
    const std::string file = (dir.path / "s.wav").string();
    const ToolRun run = runTool("--like '" + input + "' --rate 0.25 '" + file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> got(size_t(info.frames)), want(got.size());
    sf_readf_float(f, got.data(), info.frames);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, 145531);
    VornaSweep::Settings s;
    s.rateHz = 0.25;
    s.sampleRate = 44100.0;
    VornaSweep::generate(s, 0, want.data(), want.size());
    EXPECT_EQ(got, want);

    struct Case
    {
        std::string args;
        const char* message;
    };
    writeInput((dir.path / "slow.wav").string(), 800, 1, 100);
    const Case cases[] = {
        {"--like '" + input + "' --length 5 x.wav", "--like takes the sample rate and the length"},
        {"--like '" + input + "' --sample-rate 48000 x.wav",
         "--like takes the sample rate and the length"},
        {"--like missing.wav x.wav", "cannot read 'missing.wav'"},
        {"--like slow.wav x.wav", "the sample rate of 'slow.wav' is not from 1000 to 768000 Hz"},
        {"--like '" + input + "' --rate 30000 x.wav",
         "the rate must not exceed half the sample rate of"},
        {"--like= x.wav", "option '--like' needs a file"},
    };
    for (const Case& c : cases) {
        const ToolRun bad = runTool(c.args, dir.path.string());
        EXPECT_EQ(bad.exitCode, 2) << c.args;
        EXPECT_NE(bad.output.find(std::string("vorna-sweep: ") + c.message), std::string::npos)
            << c.args << " -> " << bad.output;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "x.wav")) << c.args;
    }
}
