// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The frequencies the pages give for the allpass frequency and the notches,
// against the engine's response: each sentence and table read as the page
// writes it, each figure measured from the engine at 48 kHz with the sweep held
// still. A figure passes within half a step of its last digit and 1 % (the
// smoothers stop a little short of their targets): "1.07 kHz" is 1.06 to
// 1.09 kHz, "42 Hz" 41.1 to 42.9 Hz. A page that names the allpass frequency as
// the notches', or a notch that the engine moved, fails here.
#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"
#include "sweep/Shape.hpp"
#include "tests/docs/Pages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double rate = 48000.0;
using Complex = std::complex<double>;

// Where the engine is held: Color, the constant sweep position, the feedback depth.
struct Place
{
    float color;
    double position;
    float feedback = 0.0f;
    bool operator<(const Place& o) const
    {
        return std::tie(color, position, feedback) < std::tie(o.color, o.position, o.feedback);
    }
};

// The place whose allpass frequency is FRACTION of the range (0 its bottom, 1
// its top), as Vorna sweep's Centre and Depth reach it.
Place inRange(double fraction)
{
    return {1.0f, VornaSweep::positionForFraction(fraction)};
}

const Place onBottom{1.0f, 0.5}, onTop{1.0f, 0.0}, offBottom{0.0f, 0.5}, offTop{0.0f, 0.0};

// The left output's response to a unit impulse once the smoothers have settled,
// and the input high-pass that the phase-shifted signal passes.
struct Impulse
{
    std::vector<double> response;
    double dcPole, dcGain;
};

Impulse impulseResponse(const Place& place, float mix)
{
    VornaPhaserDsp dsp;
    dsp.setParameter(1, place.color);
    dsp.setParameter(2, place.feedback);
    dsp.setParameter(4, mix);
    dsp.init(float(rate));
    constexpr int block = 4096;
    std::vector<float> in(block, 0.0f), sweep(block, float(place.position)), left(block),
        right(block);
    // 4 s: the smoothers settle within 2.
    for (int k = 0; k < 47; ++k)
        dsp.process(in.data(), in.data(), sweep.data(), left.data(), right.data(), block);
    Impulse out;
    in[0] = 1.0f;
    for (int k = 0; k < 8; ++k) {
        dsp.process(in.data(), in.data(), sweep.data(), left.data(), right.data(), block);
        in[0] = 0.0f;
        out.response.insert(out.response.end(), left.begin(), left.end());
    }
    const mydsp& d = VornaPhaserDspDetail::dspOf(dsp);
    out.dcPole = d.dcPole;
    out.dcGain = d.dcGain;
    return out;
}

// The sum of h[n] e^(-i w n) at HZ, by Goertzel's recursion.
Complex responseAt(const std::vector<double>& h, double hz)
{
    const double w = 2.0 * M_PI * hz / rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (const double x : h) {
        const double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // s1 - e^(-i w) s2 is the sum of h[n] e^(i w (N - 1 - n)).
    return std::polar(1.0, -w * double(h.size() - 1)) * (s1 - std::polar(1.0, -w) * s2);
}

// The response's notches, lowest first: its minima 6 dB or more below the
// input, over 20 Hz to 0.49 times the rate.
std::vector<double> notchesOf(const std::vector<double>& h)
{
    const auto level = [&](double logHz) { return std::abs(responseAt(h, std::exp(logHz))); };
    const double step = std::log(1.004), golden = (std::sqrt(5.0) - 1.0) / 2.0;
    std::vector<double> found;
    double at = std::log(20.0) + step, before = level(at - step), here = level(at);
    for (; at + step < std::log(0.49 * rate); at += step) {
        const double after = level(at + step);
        if (here < before && here <= after && here < 0.5) {
            double lo = at - step, hi = at + step;
            // Golden-section search for the minimum between the neighbours.
            for (int i = 0; i < 50; ++i) {
                const double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
                if (level(a) < level(b))
                    hi = b;
                else
                    lo = a;
            }
            found.push_back(std::exp((lo + hi) / 2.0));
        }
        before = here;
        here = after;
    }
    return found;
}

// Where the four stages, the input high-pass divided out of the phase-shifted
// signal alone, have turned the phase by a whole cycle: a quarter each.
double quarterTurnOf(const Impulse& wet)
{
    const auto stages = [&](double hz) {
        const Complex z = std::polar(1.0, -2.0 * M_PI * hz / rate);
        return responseAt(wet.response, hz) * (1.0 - wet.dcPole * z) / (wet.dcGain * (1.0 - z));
    };
    const double step = 1.01;
    double hz = 1.0;
    Complex last = stages(hz);
    double turned = std::arg(last);
    for (; hz < 0.49 * rate; hz *= step) {
        const Complex next = stages(hz * step);
        const double now = turned + std::arg(next / last);
        if (now <= -2.0 * M_PI) {
            double lo = hz, hi = hz * step;
            for (int i = 0; i < 50; ++i) {
                const double mid = std::sqrt(lo * hi);
                (turned + std::arg(stages(mid) / last) <= -2.0 * M_PI ? hi : lo) = mid;
            }
            return std::sqrt(lo * hi);
        }
        last = next;
        turned = now;
    }
    return NAN;
}

enum class What
{
    allpass,     // the frequency the stages are tuned to
    quarterTurn, // where each stage turns the phase by a quarter cycle
    lowerNotch,
    upperNotch
};

struct Measured
{
    double allpassHz, quarterTurnHz;
    std::vector<double> notchesHz;
};

// What the engine does at PLACE: the notches at a mix of 50 with PLACE's
// feedback, the tuning from the phase-shifted signal alone without feedback.
const Measured& measured(const Place& place)
{
    static std::map<Place, Measured> cache;
    const auto found = cache.find(place);
    if (found != cache.end())
        return found->second;
    Measured m;
    const Impulse mixed = impulseResponse(place, 50.0f);
    // The response has died away well within the samples taken.
    double tail = 0.0;
    for (size_t n = mixed.response.size() - 1024; n < mixed.response.size(); ++n)
        tail = std::max(tail, std::fabs(mixed.response[n]));
    EXPECT_LT(tail, 1e-9);
    m.notchesHz = notchesOf(mixed.response);
    EXPECT_EQ(m.notchesHz.size(), 2u) << "color " << place.color << ", position " << place.position
                                      << ", feedback " << place.feedback;
    m.quarterTurnHz = quarterTurnOf(impulseResponse({place.color, place.position}, 100.0f));
    // The engine sets each stage's coefficient from the allpass frequency f as
    // c = 2 pi f / rate - 1, and a stage (c + 1/z) / (1 + c / z) turns the phase
    // by a quarter cycle where tan(w / 2) = (1 + c) / (1 - c).
    const double t = std::tan(M_PI * m.quarterTurnHz / rate);
    m.allpassHz = rate / M_PI * t / (1.0 + t);
    return cache.emplace(place, m).first->second;
}

double measuredHz(const Place& place, What what)
{
    const Measured& m = measured(place);
    switch (what) {
    case What::allpass:
        return m.allpassHz;
    case What::quarterTurn:
        return m.quarterTurnHz;
    case What::lowerNotch:
        return m.notchesHz.size() > 0 ? m.notchesHz[0] : NAN;
    case What::upperNotch:
        return m.notchesHz.size() > 1 ? m.notchesHz[1] : NAN;
    }
    return NAN;
}

const char* nameOf(What what)
{
    switch (what) {
    case What::allpass:
        return "the allpass frequency";
    case What::quarterTurn:
        return "a stage's quarter turn";
    case What::lowerNotch:
        return "the lower notch";
    case What::upperNotch:
        return "the upper notch";
    }
    return "";
}

// A frequency as a page writes it: "42 Hz", "1.07 kHz", or "2200" before
// "Hz" further on, whose unit it takes from the next figure that has one.
struct Figure
{
    std::string text;
    double hz;
    double halfStep; // half a step of its last digit, in Hz
};

const std::string figurePattern = "([0-9]+(?:\\.[0-9]+)?)(?: ?(kHz|Hz))?";

// Figures from their numbers and units as written, a unit empty where the
// page leaves it to the next figure.
std::vector<Figure> figuresOf(const std::vector<std::pair<std::string, std::string>>& written)
{
    std::vector<Figure> figures(written.size());
    std::string unit;
    for (size_t k = written.size(); k-- > 0;) {
        const auto& [number, ownUnit] = written[k];
        if (!ownUnit.empty())
            unit = ownUnit;
        const auto dot = number.find('.');
        const int decimals = dot == std::string::npos ? 0 : int(number.size() - dot - 1);
        const double scale = unit == "kHz" ? 1000.0 : 1.0;
        figures[k] = {number + " " + unit, std::stod(number) * scale,
                      0.5 * std::pow(10.0, -decimals) * scale};
    }
    return figures;
}

// The figures of a match of a sentence's pattern: groups 1 and 2 the first
// figure's number and unit, 3 and 4 the second's, and so on.
std::vector<Figure> figuresOf(const std::smatch& match)
{
    std::vector<std::pair<std::string, std::string>> written;
    for (size_t g = 1; g + 1 < match.size(); g += 2)
        written.push_back({match[g].str(), match[g + 1].str()});
    return figuresOf(written);
}

// The figures in a table's cell, in the order written.
std::vector<Figure> cellFigures(const std::string& cell)
{
    const std::regex next("^[^0-9]*" + figurePattern + "(.*)$");
    std::vector<std::pair<std::string, std::string>> written;
    std::smatch match;
    for (std::string rest = cell; std::regex_match(rest, match, next); rest = match[3].str())
        written.push_back({match[1].str(), match[2].str()});
    return figuresOf(written);
}

void expectFigure(const Figure& figure, const Place& place, What what)
{
    const double hz = measuredHz(place, what);
    EXPECT_LE(std::fabs(figure.hz - hz), figure.halfStep + 0.01 * hz)
        << nameOf(what) << " with Color " << (place.color != 0.0f ? "on" : "off")
        << ", the sweep at " << place.position << " and feedback " << place.feedback << " measures "
        << hz << " Hz; the page says " << figure.text;
}

// Runs of spaces and line breaks as one space, so that a sentence is found
// however the page wraps it.
std::string oneLine(const std::string& text)
{
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

struct Quantity
{
    Place place;
    What what;
};

// A sentence of a page, '#' where it gives a figure, and what each figure is.
struct Claim
{
    const char* page;
    const char* text;
    std::vector<Quantity> quantities;
};

TEST(Figures, SentencesGiveTheMeasuredFrequencies)
{
    using W = What;
    const Place halfway = inRange(0.5), quarter = inRange(0.25), threeQuarters = inRange(0.75);
    const Place deepTop{1.0f, 0.0, 75.0f};
    // The two notches from the bottom to the top: lower and upper at each end.
    const auto travel = [](const Place& bottom, const Place& top) {
        return std::vector<Quantity>{{bottom, W::lowerNotch},
                                     {bottom, W::upperNotch},
                                     {top, W::lowerNotch},
                                     {top, W::upperNotch}};
    };
    const auto join = [](std::vector<Quantity> a, const std::vector<Quantity>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Quantity> onRange = {{onBottom, W::allpass}, {onTop, W::allpass}},
                                offRange = {{offBottom, W::allpass}, {offTop, W::allpass}};
    const Claim claims[] = {
        {"README.md",
         "the allpass frequency, to which the four stages are tuned, moves between # and #, "
         "which takes the two notches from about # and # to # and #,",
         join(onRange, travel(onBottom, onTop))},
        {"README.md",
         "With Color off it moves between # and #, the notches from about # and # to "
         "# and #, with a tenth",
         join(offRange, travel(offBottom, offTop))},
        {"README.md",
         "On: the notches travel low, from about # and # to # and # (an allpass "
         "frequency of # to #)",
         join(travel(onBottom, onTop), onRange)},
        {"README.md", "Off: they travel from about # and # to # and # (# to #) with a tenth",
         join(travel(offBottom, offTop), offRange)},
        {"README.md",
         "Centre 50 and Depth 50 keep the allpass frequency between # and # with Color on, and "
         "so the lower notch between about # and # and the upper between about # and #;",
         {{quarter, W::allpass},
          {threeQuarters, W::allpass},
          {quarter, W::lowerNotch},
          {threeQuarters, W::lowerNotch},
          {quarter, W::upperNotch},
          {threeQuarters, W::upperNotch}}},
        {"docs/behaviour.md",
         "the allpass frequency travels # to #, the notches from about # and # to # and #",
         join(onRange, travel(onBottom, onTop))},
        {"docs/behaviour.md",
         "Off is the light one: # to #, the notches from about # and # to # and #, with",
         join(offRange, travel(offBottom, offTop))},
        {"docs/behaviour.md",
         "0 parks the allpass frequency at the top of the range (#, or # with Color off), 0.5 "
         "at the bottom (#, or #)",
         {{onTop, W::allpass},
          {offTop, W::allpass},
          {onBottom, W::allpass},
          {offBottom, W::allpass}}},
        {"docs/behaviour.md",
         "near the top, at # for # and at # for #, since",
         {{onTop, W::quarterTurn},
          {onTop, W::allpass},
          {offTop, W::quarterTurn},
          {offTop, W::allpass}}},
        {"docs/behaviour.md",
         "at the default 75 % with Color on, the notches at the top are at about # and #,",
         {{deepTop, W::lowerNotch}, {deepTop, W::upperNotch}}},
        {"docs/hosts.md",
         "toggle: on the allpass frequency #..#, full feedback; off #..#, feedback",
         join(onRange, offRange)},
        {"docs/vorna-sweep.md",
         "between the bottom and the top of its range, # to # with Color on, # to # with Color "
         "off,",
         join(onRange, offRange)},
        {"sweep/controls.ttl.in",
         "50 % an allpass frequency of about # with Color on, which puts the notches at about "
         "# and #.",
         {{halfway, W::allpass}, {halfway, W::lowerNotch}, {halfway, W::upperNotch}}},
    };
    for (const Claim& claim : claims) {
        SCOPED_TRACE(std::string(claim.page) + ": " + claim.text);
        std::string pattern;
        for (const char* c = claim.text; *c != '\0'; ++c) {
            if (*c == '#')
                pattern += figurePattern;
            else if (std::string("\\^$.|?*+()[]{}").find(*c) != std::string::npos)
                pattern += std::string("\\") + *c;
            else
                pattern += *c;
        }
        const std::string page = oneLine(Pages::read(claim.page));
        ASSERT_FALSE(page.empty()) << "cannot read " << claim.page;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(page, match, std::regex(oneLine(pattern))))
            << claim.page << " no longer says this";
        const std::vector<Figure> figures = figuresOf(match);
        ASSERT_EQ(figures.size(), claim.quantities.size());
        for (size_t k = 0; k < figures.size(); ++k)
            expectFigure(figures[k], claim.quantities[k].place, claim.quantities[k].what);
    }
}

// behaviour.md's table: Color, the sweep position, then the allpass frequency
// and the two notches there.
TEST(Figures, BehaviourTableIsTheMeasuredResponse)
{
    const std::vector<Pages::Row> rows =
        Pages::table("docs/behaviour.md", "The allpass frequency and the notches", "Color");
    ASSERT_EQ(rows.size(), 5u) << "no table of both Colors at both ends";
    ASSERT_EQ(rows[0], (Pages::Row{"Color", "Sweep position", "Allpass frequency", "Lower notch",
                                   "Upper notch"}));
    for (size_t r = 1; r < rows.size(); ++r) {
        const Pages::Row& row = rows[r];
        SCOPED_TRACE(row[0] + " | " + row[1]);
        ASSERT_EQ(row.size(), 5u);
        ASSERT_TRUE(row[0] == "on" || row[0] == "off");
        const Place place{row[0] == "on" ? 1.0f : 0.0f, std::stod(row[1])};
        const What whats[] = {What::allpass, What::lowerNotch, What::upperNotch};
        for (int k = 0; k < 3; ++k) {
            const std::vector<Figure> figures = cellFigures(row[2 + k]);
            ASSERT_EQ(figures.size(), 1u) << row[2 + k];
            expectFigure(figures[0], place, whats[k]);
        }
    }
}

// vorna-sweep.md's table of Centre and Depth with Color on: the travel in
// percent of the range, as Vorna sweep's own arithmetic gives it, then the
// allpass frequency and each notch at both ends of it (one figure: Depth 0).
TEST(Figures, CentreAndDepthTableIsTheMeasuredTravel)
{
    const std::vector<Pages::Row> rows =
        Pages::table("docs/vorna-sweep.md", "The plugins", "Centre");
    ASSERT_GT(rows.size(), 1u) << "no table of Centre and Depth";
    ASSERT_EQ(rows[0].size(), 6u);
    ASSERT_EQ(rows[0][2], "The allpass frequency travels");
    const std::regex percents("^([0-9]+)(?:\\.\\.([0-9]+))? %: (.*)$");
    for (size_t r = 1; r < rows.size(); ++r) {
        const Pages::Row& row = rows[r];
        SCOPED_TRACE("Centre " + row[0] + ", Depth " + row[1]);
        ASSERT_EQ(row.size(), 6u);
        const VornaSweep::Travel travel =
            VornaSweep::travelFor(std::stod(row[0]) / 100.0, std::stod(row[1]) / 100.0);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(row[2], match, percents)) << row[2];
        const double low = std::stod(match[1].str());
        const double high = match[2].matched ? std::stod(match[2].str()) : low;
        EXPECT_NEAR(low, 100.0 * travel.low, 1e-9);
        EXPECT_NEAR(high, 100.0 * travel.high, 1e-9);
        const Place ends[] = {inRange(travel.low), inRange(travel.high)};
        const std::pair<std::string, What> columns[] = {{match[3].str(), What::allpass},
                                                        {row[3], What::lowerNotch},
                                                        {row[4], What::upperNotch}};
        for (const auto& [cell, what] : columns) {
            const std::vector<Figure> figures = cellFigures(cell);
            ASSERT_EQ(figures.size(), match[2].matched ? 2u : 1u) << cell;
            for (size_t k = 0; k < figures.size(); ++k)
                expectFigure(figures[k], ends[k], what);
        }
    }
}

} // namespace
