// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tools/sweep/Sweep.hpp"

#include "tools/sweep/UsageText.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace VornaSweep {

namespace {

// WAV sizes are 32-bit: 2^29 float frames keep the data chunk well below 4 GiB.
constexpr uint64_t maxFrames = uint64_t(1) << 29;
// Both limits are also spelled out in the messages of parseArguments() and applyLike(), which have
// to change with them.
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;

struct ShapeEntry
{
    const char* name;
    Shape shape;
};

// Read both ways: parseArguments() goes from name to shape and shapeName() from shape to name. The
// unknown shape message lists the names by hand, so a new entry needs adding there too.
constexpr ShapeEntry shapes[] = {
    {"ramp-up", Shape::RampUp},
    {"ramp-down", Shape::RampDown},
    {"triangle", Shape::Triangle},
    {"sine", Shape::Sine},
};

// Accepts the text only if the whole of it is one finite number: 1.5 passes, while 1.5Hz, inf and
// nan do not. The value may be overwritten even when the result is false.
bool parseNumber(const std::string& text, double& value)
{
    // Needed because strtod would stop at the start of an empty text, which is also its end, and
    // the test below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno when a number is out of range but does not clear it, so a leftover from an
    // earlier call would reject a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

} // namespace

// Fills one block starting at an absolute frame. A caller working in blocks advances firstFrame by
// count each time, and the blocks then join without a step.
void generate(const Settings& settings, uint64_t firstFrame, float* out, size_t count)
{
    const double cyclesPerFrame = settings.rateHz / settings.sampleRate;
    for (size_t i = 0; i < count; ++i) {
        // The position is computed from the frame number, not by adding up steps, so rounding does
        // not build up over a long file. At 2 Hz and 48000 Hz, frame 12000 is half a cycle past
        // the start phase.
        const double frame = double(firstFrame + i);
        out[i] = shapeValue(settings.shape, settings.phase + frame * cyclesPerFrame);
    }
    placeInTravel(settings.shape, settings.travel, out, count);
}

// Rounds to the nearest frame: 0.5 s at 48000 Hz gives 24000, and 0.00001 s gives 0.48 and so 0.
// Callers read 0 as too short and anything above maxFrames as too long.
uint64_t frameCount(double lengthSeconds, double sampleRate)
{
    const double frames = std::round(lengthSeconds * sampleRate);
    // Written as a negation so that NaN also ends up here.
    if (!(frames > 0.0))
        return 0;
    // Checked before the conversion, because turning a double too large for uint64_t into one is
    // undefined. The result is one past the limit, a mark for too long and not a real count.
    if (frames > double(maxFrames))
        return maxFrames + 1;
    return uint64_t(frames);
}

const char* shapeName(Shape shape)
{
    for (const ShapeEntry& entry : shapes)
        if (entry.shape == shape)
            return entry.name;
    return "?";
}

// Returns an error message, or "" on success. Options are filled in as they are read, so after an
// error they may be half set. An option given twice keeps its last value, but a second output file
// is an error.
std::string parseArguments(const std::vector<std::string>& args, Options& options)
{
    // These record what was given, since a value alone cannot be told from its default. The rules
    // on combinations are checked after the loop, so the order of the arguments does not matter.
    bool haveRate = false, haveTempo = false, haveBeats = false, haveLength = false,
         haveSampleRate = false;
    double tempo = 0.0, beats = 4.0;
    double centrePercent = 50.0, depthPercent = 100.0; // the whole range

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Help and version end the parsing at once: later arguments are not looked at and no
        // output file is asked for.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return "";
        }
        if (arg == "--version") {
            options.version = true;
            return "";
        }
        // A lone - or an empty argument is too short to be an option and is taken as the output
        // file.
        if (arg.size() < 2 || arg[0] != '-') {
            if (!options.outputPath.empty())
                return "more than one output file given ('" + options.outputPath + "' and '" + arg +
                       "')";
            options.outputPath = arg;
            continue;
        }

        std::string value;
        bool haveValue = false;
        const size_t eq = arg.find('=');
        // Splits at the first = sign, so --like=a=b gives the value a=b.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            haveValue = true;
        }

        static const char* const known[] = {"--shape",       "--rate",   "--tempo", "--beats",
                                            "--phase",       "--centre", "--depth", "--length",
                                            "--sample-rate", "--like"};
        bool isKnown = false;
        for (const char* name : known)
            isKnown = isKnown || arg == name;
        // Tested before a value is fetched, so a mistyped option at the end is reported as unknown
        // and not as lacking a value.
        if (!isKnown)
            return "unknown option '" + arg + "'";
        if (!haveValue) {
            if (i + 1 >= args.size())
                return "option '" + arg + "' needs a value";
            // Takes the next argument whatever it looks like, which lets --phase -0.25 work, and
            // steps past it so the loop does not read it again.
            value = args[++i];
        }

        if (arg == "--like") {
            if (value.empty())
                return "option '--like' needs a file";
            options.likePath = value;
            continue;
        }
        if (arg == "--shape") {
            bool found = false;
            for (const ShapeEntry& entry : shapes)
                if (value == entry.name) {
                    options.settings.shape = entry.shape;
                    found = true;
                }
            if (!found)
                return "unknown shape '" + value + "' (use ramp-up, ramp-down, triangle or sine)";
            continue;
        }

        // The options left from here on all take a number, as --like and --shape have already
        // moved on to the next argument.
        double number = 0.0;
        if (!parseNumber(value, number))
            return "'" + value + "' is not a number (" + arg + ")";
        if (arg == "--rate") {
            if (!(number > 0.0))
                return "the rate must be above 0 Hz";
            options.settings.rateHz = number;
            haveRate = true;
        } else if (arg == "--tempo") {
            if (!(number > 0.0))
                return "the tempo must be above 0 BPM";
            tempo = number;
            haveTempo = true;
        } else if (arg == "--beats") {
            if (!(number > 0.0))
                return "the beats per cycle must be above 0";
            beats = number;
            haveBeats = true;
        } else if (arg == "--phase") {
            options.settings.phase = number;
        } else if (arg == "--centre") {
            if (!(number >= 0.0 && number <= 100.0))
                return "the centre must be from 0 to 100 %";
            centrePercent = number;
        } else if (arg == "--depth") {
            if (!(number >= 0.0 && number <= 100.0))
                return "the depth must be from 0 to 100 %";
            depthPercent = number;
        } else if (arg == "--length") {
            if (!(number > 0.0))
                return "the length must be above 0 seconds";
            options.lengthSeconds = number;
            // Catches whatever the tests above did not, so an option added to known needs its own
            // branch or it would be read as a sample rate.
            haveLength = true;
        } else { // --sample-rate
            if (number != std::floor(number) || number < minSampleRate || number > maxSampleRate)
                return "the sample rate must be a whole number from 1000 to 768000 Hz";
            options.settings.sampleRate = number;
            haveSampleRate = true;
        }
    }

    if (haveRate && haveTempo)
        return "--rate and --tempo exclude each other";
    if (haveBeats && !haveTempo)
        return "--beats needs --tempo";
    // Comes before the limit on the rate below, so a rate derived from a tempo is held to it as
    // well.
    if (haveTempo)
        options.settings.rateHz = rateFromTempo(tempo, beats);
    // Percent to fractions as Vorna sweep takes its controls, for the same samples.
    options.settings.travel = travelFor(centrePercent / 100.0, depthPercent / 100.0);
    if (!options.likePath.empty()) {
        if (haveLength || haveSampleRate)
            return "--like takes the sample rate and the length from its file: give neither "
                   "--sample-rate nor --length with it";
        // The rest is checked once the file is read (applyLike).
        return options.outputPath.empty() ? "no output file given" : "";
    }
    if (options.settings.rateHz > options.settings.sampleRate / 2.0)
        return "the rate must not exceed half the sample rate";
    const uint64_t frames = frameCount(options.lengthSeconds, options.settings.sampleRate);
    if (frames == 0)
        return "the length is shorter than one sample";
    if (frames > maxFrames)
        return "the length is too long for a WAV file";
    if (options.outputPath.empty())
        return "no output file given";
    return "";
}

// Completes options whose likePath is set, using the sample rate and length read from that file.
// It makes the checks parseArguments() left out, and changes nothing in options unless all of them
// pass.
std::string applyLike(Options& options, double sampleRate, uint64_t frames)
{
    const std::string from = " of '" + options.likePath + "'";
    if (sampleRate != std::floor(sampleRate) || sampleRate < minSampleRate ||
        sampleRate > maxSampleRate)
        return "the sample rate" + from + " is not from 1000 to 768000 Hz";
    if (frames == 0)
        return "'" + options.likePath + "' holds no sample";
    if (frames > maxFrames)
        return "the length" + from + " is too long for a WAV file";
    if (options.settings.rateHz > sampleRate / 2.0)
        return "the rate must not exceed half the sample rate" + from;
    options.settings.sampleRate = sampleRate;
    // Keeps the exact count for outputFrames(), so the length is not rounded through seconds.
    // 96000 frames at 48000 Hz also set lengthSeconds to 2.
    options.frames = frames;
    options.lengthSeconds = double(frames) / sampleRate;
    return "";
}

// A count of 0 means no file set it, as applyLike() refuses an empty one, and the length in
// seconds decides instead.
uint64_t outputFrames(const Options& options)
{
    return options.frames != 0 ? options.frames
                               : frameCount(options.lengthSeconds, options.settings.sampleRate);
}

std::string usage()
{
    return usageText;
}

} // namespace VornaSweep
