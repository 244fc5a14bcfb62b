// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Sweep-position files for the plugin's third input: one sweep cycle per unit,
// so every shape stays within 0..1. The shapes themselves are shared with the
// Vorna sweep plugin (sweep/Shape.hpp); the file maths lives here, apart from the
// command line, so that tests and the host benchmark can call it directly.
#pragma once

#include "sweep/Shape.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VornaSweep {

struct Settings
{
    Shape shape = Shape::RampUp;
    double rateHz = 0.5; // cycles per second
    double phase = 0.0;  // offset in cycles, any real value (wrapped)
    double sampleRate = 48000.0;
    Travel travel; // where the phaser's notches travel: its whole range
};

// Writes `count` samples starting at frame `firstFrame`, placed in the travel.
// Each sample is computed from its own frame number, so a long file written in
// pieces matches one written at once and does not drift. Any class; no allocation.
void generate(const Settings& settings, uint64_t firstFrame, float* out, size_t count);

// What the command line asked for.
struct Options
{
    Settings settings;
    double lengthSeconds = 10.0;
    std::string outputPath;
    bool help = false;
    bool version = false; // --version: print the project version
    // --like FILE: the sample rate and the length come from that file, which the
    // caller reads and hands to applyLike.
    std::string likePath;
    uint64_t frames = 0; // set by applyLike; 0: from lengthSeconds
};

// Parses the arguments after the program name. Returns an empty string on
// success, otherwise the message to show. Not a host call; allocates.
std::string parseArguments(const std::vector<std::string>& args, Options& options);

// Takes the sample rate and the frame count of the --like file, with the same
// checks as the command line's own values. Returns an empty string on success,
// otherwise the message to show. Not a host call; allocates.
std::string applyLike(Options& options, double sampleRate, uint64_t frames);

// Frames the file gets: those of the --like file, or the length at the rate.
// Any class; no allocation.
uint64_t outputFrames(const Options& options);

// Frames a file of the given length holds at the given rate (rounded to nearest).
// Any class; no allocation.
uint64_t frameCount(double lengthSeconds, double sampleRate);

// Name of a shape as the command line spells it. Any class; no allocation.
const char* shapeName(Shape shape);

// The --help text (usage.txt, which the man page is written from too). Not a
// host call; allocates.
std::string usage();

} // namespace VornaSweep
