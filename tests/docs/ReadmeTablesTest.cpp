// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The README's tables of controls and presets against what the plugins and
// their preset bundles declare, read through lilv as hosts read them: a port's
// range, default or unit, or a preset's value, changed in the Turtle and not in
// the README (or the other way round) fails here.
#include "tests/docs/Pages.hpp"
#include "tests/presets/PresetValues.hpp"
#include "tests/support/LilvSuite.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/core/lv2.h"
#include "lv2/presets/presets.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char phaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char sweepCvUri[] = "http://vorna-audio.org/lv2/vorna-sweep-cv";
// These two are predicates that unitOf() queries: the first leads from a port to its unit, the
// second from a unit described in the Turtle itself to the text it is shown as.
constexpr char unitsUnit[] = "http://lv2plug.in/ns/extensions/units#unit";
constexpr char unitsSymbol[] = "http://lv2plug.in/ns/extensions/units#symbol";

using Pages::Row;
using Pages::trim;

// The README's table in "## SECTION" whose header's first cell is FIRST.
std::vector<Row> table(const std::string& section, const std::string& first)
{
    return Pages::table("README.md", section, first);
}

// "(0.5 Hz)" is a value that the row sets but that does not act: the value.
std::string unbracket(const std::string& cell)
{
    // The length is tested first because front() and back() of an empty string are undefined. "()"
    // gives an empty string.
    if (cell.size() >= 2 && cell.front() == '(' && cell.back() == ')')
        return cell.substr(1, cell.size() - 2);
    return cell;
}

// The leading number of a cell ("75 %", "-180", "0.25 Hz"); NaN without one.
double number(const std::string& cell)
{
    // strtod stops at the first character that cannot continue the number, so a whole range cell
    // gives its low end: in "-180..180 °" it takes "-180." and stops at the second dot.
    const std::string text = unbracket(cell);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // An end that has not moved means that no digits were read. NaN keeps that apart from a real
    // 0, and since NaN equals nothing, a comparison with it fails.
    return end == text.c_str() ? NAN : v;
}

// The fixture turns what lilv declares into maps, strings and numbers that the tests can compare
// with README cells. Its helpers free the lilv collections and names they are given, so a test has
// nothing to release.
class ReadmeTables : public LilvSuite<ReadmeTables>
{
protected:
    struct Port
    {
        // Borrowed from the plugin, which lilv's world owns: never freed here, and valid only
        // while that world is.
        const LilvPort* port;
        std::string symbol;
        float min, max, def;
    };

    // The control inputs of PLUGIN by name.
    std::map<std::string, Port> controls(const char* pluginUri)
    {
        std::map<std::string, Port> ports;
        const LilvPlugin* const plugin = find(pluginUri);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null case then returns an empty map.
        EXPECT_NE(plugin, nullptr) << pluginUri;
        if (plugin == nullptr)
            return ports;
        const uint32_t n = lilv_plugin_get_num_ports(plugin);
        // lilv fills one element per port of any kind, in index order, so the arrays need the full
        // port count and min[i] belongs to port i. A value that the port does not declare comes
        // back as NaN.
        std::vector<float> min(n), max(n), def(n);
        lilv_plugin_get_port_ranges_float(plugin, min.data(), max.data(), def.data());
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
            // Both classes are required: the first test drops audio and CV ports, the second drops
            // control outputs such as meters.
            if (!lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort)) ||
                !lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)))
                continue;
            // The name is a new node that the caller must free, after the map has copied its text,
            // while the symbol's node stays the port's own and must not be freed.
            LilvNode* const name = lilv_port_get_name(plugin, port);
            ports[lilv_node_as_string(name)] = {
                port, lilv_node_as_string(lilv_port_get_symbol(plugin, port)), min[i], max[i],
                def[i]};
            lilv_node_free(name);
        }
        return ports;
    }

    // How the README writes a port's unit: %, Hz, ° or nothing.
    std::string unitOf(const char* pluginUri, const LilvPort* port)
    {
        const LilvPlugin* const plugin = find(pluginUri);
        LilvNodes* const units = lilv_port_get_value(plugin, port, uri(unitsUnit));
        std::string text;
        if (units != nullptr && lilv_nodes_size(units) > 0) {
            const LilvNode* const unit = lilv_nodes_get_first(units);
            if (lilv_node_is_uri(unit)) {
                const std::string u = lilv_node_as_uri(unit);
                text = u.substr(u.find('#') + 1);
            } else {
                // A unit that is not a URI is described by its own statements, so its symbol is
                // asked of the world. "?" stands for one that has none, which keeps it apart from
                // a port with no unit at all.
                LilvNode* const symbol = lilv_world_get(world, unit, uri(unitsSymbol), nullptr);
                text = symbol != nullptr ? lilv_node_as_string(symbol) : "?";
                lilv_node_free(symbol);
            }
        }
        lilv_nodes_free(units);
        // A port without a unit arrives here with empty text and gets an empty string. A unit that
        // is not in the map comes back prefixed, as in "unit ms", so that the failed comparison
        // shows what the Turtle declares.
        const std::map<std::string, std::string> readme = {
            {"pc", "%"}, {"hz", "Hz"}, {"deg", "°"}, {"degree", "°"}, {"", ""}};
        const auto found = readme.find(text);
        return found != readme.end() ? found->second : "unit " + text;
    }

    bool toggled(const char* pluginUri, const LilvPort* port)
    {
        return lilv_port_has_property(find(pluginUri), port, uri(LV2_CORE__toggled));
    }

    // The scale point of PORT labelled LABEL; NaN without one.
    double scalePoint(const char* pluginUri, const LilvPort* port, const std::string& label)
    {
        // Should two points share a label, the last one visited wins. The labels and values belong
        // to the collection, so they are read before it is freed.
        double value = NAN;
        LilvScalePoints* const points = lilv_port_get_scale_points(find(pluginUri), port);
        LILV_FOREACH(scale_points, i, points)
        {
            const LilvScalePoint* const point = lilv_scale_points_get(points, i);
            if (label == lilv_node_as_string(lilv_scale_point_get_label(point)))
                value = lilv_node_as_float(lilv_scale_point_get_value(point));
        }
        lilv_scale_points_free(points);
        return value;
    }

    // PLUGIN's presets by label: each port symbol's value.
    std::map<std::string, std::map<std::string, double>> presets(const char* pluginUri)
    {
        std::map<std::string, std::map<std::string, double>> result;
        LilvNodes* const related =
            lilv_plugin_get_related(find(pluginUri), uri(LV2_PRESETS__Preset));
        LILV_FOREACH(nodes, i, related)
        {
            const PresetValues::Preset preset =
                PresetValues::read(world, fMap, lilv_nodes_get(related, i));
            // An entry is made only when a port value is stored, so a preset that sets no ports is
            // absent from the result. Presets with the same label are merged into one entry.
            for (const auto& port : preset.ports)
                result[preset.label][port.symbol] = port.value;
        }
        lilv_nodes_free(related);
        return result;
    }

    Support::UridMap fMap;
};

TEST_F(ReadmeTables, ControlsTableIsThePhasersPorts)
{
    const std::vector<Row> rows = table("Controls", "Control");
    ASSERT_GT(rows.size(), 1u) << "no controls table in README.md";
    // The columns are read by position below, so the header is pinned first: a reordered table
    // stops here instead of comparing the wrong cells.
    ASSERT_EQ(rows[0], (Row{"Control", "Range", "Default", "What it does to the sound"}));
    auto ports = controls(phaserUri);
    std::set<std::string> listed;
    for (size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        ASSERT_GE(row.size(), 3u);
        // "Feedback bass cut (Fb bass cut)": the name, then a short one.
        const std::string name = row[0].substr(0, row[0].find(" ("));
        SCOPED_TRACE(name);
        // This must come before ports[name], which would insert an empty entry for an unknown name
        // and hand a null port to lilv.
        ASSERT_EQ(ports.count(name), 1u) << "README.md names a control the phaser does not have";
        listed.insert(name);
        const Port& port = ports[name];
        if (row[1] == "on/off") {
            EXPECT_TRUE(toggled(phaserUri, port.port));
            EXPECT_EQ(port.min, 0.0f);
            EXPECT_EQ(port.max, 1.0f);
            EXPECT_EQ(row[2], port.def != 0.0f ? "on" : "off");
            continue;
        }
        // For "-180..180 °" the dots are at 4: the low end is read from the start of the cell, and
        // the high end from position 6, "180 °".
        const auto dots = row[1].find("..");
        ASSERT_NE(dots, std::string::npos) << row[1];
        // The port's floats widen to double in these comparisons, so they match only numbers that
        // a float holds exactly, such as 0.25 or -180.
        EXPECT_EQ(number(row[1]), port.min);
        EXPECT_EQ(number(row[1].substr(dots + 2)), port.max);
        EXPECT_EQ(number(row[2]), port.def);
        const std::string rest = row[1].substr(dots + 2);
        // The characters a number can have are skipped and the rest trimmed: "180 °" leaves "°",
        // to compare with what unitOf() gives.
        const std::string unit = trim(rest.substr(rest.find_first_not_of("-0123456789.")));
        EXPECT_EQ(unit, unitOf(phaserUri, port.port));
    }
    // The loop above finds rows without a port; this one finds ports without a row.
    for (const auto& [name, port] : ports)
        EXPECT_EQ(listed.count(name), 1u) << "the README's controls table lacks " << name;
}

// The preset table of PLUGIN in the README (header first), each column after
// the label read as the port it names.
struct Column
{
    std::string heading;
    // The order is that of the comma-separated parts in the cell, since each symbol takes the next
    // part.
    std::vector<std::string> symbols; // "Centre, Depth": two ports in one cell
};

TEST_F(ReadmeTables, PresetTablesAreThePresetBundles)
{
    const std::vector<Column> phaserColumns = {{"Color", {"color"}},
                                               {"Feedback", {"feedback_depth"}},
                                               {"Fb bass cut", {"feedback_hpf_cutoff"}},
                                               {"Mix", {"mix"}},
                                               {"Stereo phase", {"stereo_phase"}}};
    const std::vector<Column> sweepColumns = {{"Shape", {"shape"}},
                                              {"Sync", {"sync"}},
                                              {"Beats per cycle", {"beats"}},
                                              {"Rate", {"rate"}},
                                              {"Centre, Depth", {"centre", "depth"}}};
    struct Case
    {
        const char* plugin;
        const char* firstHeading;
        // A reference to one of the vectors above, which must therefore outlive the loop over the
        // cases.
        const std::vector<Column>& columns;
    };
    for (const Case& c : {Case{phaserUri, "Phaser preset", phaserColumns},
                          Case{sweepUri, "Sweep preset", sweepColumns}}) {
        SCOPED_TRACE(c.plugin);
        const std::vector<Row> rows = table("Presets", c.firstHeading);
        ASSERT_GT(rows.size(), 1u) << "no table headed " << c.firstHeading;
        auto ports = controls(c.plugin);
        // controls() is keyed by port name but presets and columns use symbols, so the ports are
        // indexed again for the scale point lookup.
        std::map<std::string, const LilvPort*> bySymbol;
        for (const auto& [name, port] : ports)
            bySymbol[port.symbol] = port.port;
        const auto declared = presets(c.plugin);
        std::set<std::string> listed;
        for (size_t r = 1; r < rows.size(); ++r) {
            const Row& row = rows[r];
            SCOPED_TRACE(row[0]);
            listed.insert(row[0]);
            ASSERT_EQ(declared.count(row[0]), 1u)
                << "README.md lists a preset the plugin does not have";
            const auto& values = declared.at(row[0]);
            for (size_t k = 0; k < c.columns.size(); ++k) {
                const Column& column = c.columns[k];
                // Cell 0 is the preset's label, so column k is in cell k + 1. Checking the heading
                // there ties the symbols to the right cells.
                ASSERT_EQ(rows[0].at(k + 1), column.heading);
                std::stringstream cell(row.at(k + 1));
                for (const std::string& symbol : column.symbols) {
                    std::string part;
                    // "50, 25" under "Centre, Depth" gives "50" to centre and " 25" to depth. A
                    // cell with one value comes out whole, and one with too few parts leaves the
                    // part empty.
                    std::getline(cell, part, ',');
                    part = trim(unbracket(trim(part)));
                    SCOPED_TRACE(symbol + " = " + part);
                    ASSERT_EQ(values.count(symbol), 1u) << "the preset sets no " << symbol;
                    const double value = values.at(symbol);
                    double want = number(part);
                    // The words on and off become 1 and 0, then a leading number is used, and only
                    // text without one is looked up as a scale point label. A label that starts
                    // with a digit would thus be read as a number. An unknown label stays NaN and
                    // fails the comparison.
                    if (part == "on" || part == "off")
                        want = part == "on";
                    else if (std::isnan(want))
                        want = scalePoint(c.plugin, bySymbol.at(symbol), part);
                    // A preset's value is a float: 0.8 Hz is 0.8f.
                    EXPECT_EQ(float(want), value);
                }
            }
        }
        for (const auto& [label, values] : declared)
            EXPECT_EQ(listed.count(label), 1u) << "the README's table lacks the preset " << label;
    }
}

// Vorna sweep CV's presets are Vorna sweep's, but for the one the README names
// in its place: "... with *Two-bar triangle* (Triangle, Tempo, 8 beats) in place
// of *Two-bar ramp*".
TEST_F(ReadmeTables, SweepCvPresetsAreTheSweepsButTheOneTheReadmeNames)
{
    std::ifstream readme(VORNA_SOURCE_DIR "/README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)),
                           std::istreambuf_iterator<char>());
    // The search is exact on the raw text, so this phrase must stand on one line of the README, as
    // must "in place of *" further on.
    const std::string lead = "Vorna sweep CV has the same presets, with *";
    const auto at = text.find(lead);
    ASSERT_NE(at, std::string::npos)
        << "README.md does not say how Vorna sweep CV's presets differ";
    const auto nameEnd = text.find('*', at + lead.size());
    const std::string cvOnly = text.substr(at + lead.size(), nameEnd - at - lead.size());
    const auto open = text.find('(', nameEnd), close = text.find(')', nameEnd);
    std::stringstream what(text.substr(open + 1, close - open - 1));
    const auto placeAt = text.find("in place of *", close);
    // 13 is the length of "in place of *", so the name starts just after the opening star and runs
    // to the next one.
    const auto placeEnd = text.find('*', placeAt + 13);
    const std::string sweepOnly = text.substr(placeAt + 13, placeEnd - placeAt - 13);

    auto sweep = presets(sweepUri);
    auto cv = presets(sweepCvUri);
    ASSERT_EQ(sweep.count(sweepOnly), 1u) << sweepOnly;
    ASSERT_EQ(cv.count(cvOnly), 1u) << cvOnly;
    // A copy, not a reference, because the erase below destroys the entry it comes from.
    const auto cvPreset = cv.at(cvOnly);
    sweep.erase(sweepOnly);
    cv.erase(cvOnly);
    // With the two exceptions removed, the maps must agree in every label, symbol and value.
    EXPECT_EQ(cv, sweep);

    // "(Triangle, Tempo, 8 beats)": Shape, Sync and Beats per cycle.
    auto ports = controls(sweepCvUri);
    std::map<std::string, const LilvPort*> bySymbol;
    for (const auto& [name, port] : ports)
        bySymbol[port.symbol] = port.port;
    std::string shape, sync, beats;
    std::getline(what, shape, ',');
    std::getline(what, sync, ',');
    std::getline(what, beats, ',');
    EXPECT_EQ(cvPreset.at("shape"), scalePoint(sweepCvUri, bySymbol.at("shape"), trim(shape)));
    EXPECT_EQ(cvPreset.at("sync"), scalePoint(sweepCvUri, bySymbol.at("sync"), trim(sync)));
    // Beats is written as a number, so "8 beats" gives 8, while Shape and Sync are words that need
    // the plugin's scale points.
    EXPECT_EQ(cvPreset.at("beats"), number(trim(beats)));
}

// docs/vorna-sweep.md's table of the sweeps' ports against both plugins, as
// lilv reads them: every port of each in the table, at its index, under its
// symbol and name (port 1 a row per plugin), its default where the table gives
// one, outputs said to be; and no row that neither plugin has.
TEST_F(ReadmeTables, VornaSweepsPortTableIsTheirPorts)
{
    const std::vector<Row> rows = Pages::table("docs/vorna-sweep.md", "The plugins", "Index");
    ASSERT_GT(rows.size(), 1u) << "docs/vorna-sweep.md has no table of ports";
    const auto unquoted = [](std::string text) {
        if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
            text = text.substr(1, text.size() - 2);
        return text;
    };
    // One flag per row, at the same index; the header's at 0 is never looked at.
    std::vector<bool> found(rows.size(), false);
    for (const char* const pluginUri : {sweepUri, sweepCvUri}) {
        SCOPED_TRACE(pluginUri);
        const LilvPlugin* const plugin = find(pluginUri);
        ASSERT_NE(plugin, nullptr);
        const uint32_t n = lilv_plugin_get_num_ports(plugin);
        std::vector<float> min(n), max(n), def(n);
        lilv_plugin_get_port_ranges_float(plugin, min.data(), max.data(), def.data());
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            LilvNode* const nameNode = lilv_port_get_name(plugin, port);
            const std::string name = lilv_node_as_string(nameNode);
            lilv_node_free(nameNode);
            size_t at = 1;
            // Index and symbol must both match, because the plugins can have different ports at
            // the same index. The size is tested first: it guards the cells read here and below,
            // and a shorter row matches no port, so the last loop reports it.
            while (at < rows.size() && !(rows[at].size() >= 6 && rows[at][0] == std::to_string(i) &&
                                         unquoted(rows[at][1]) == symbol))
                ++at;
            ASSERT_LT(at, rows.size()) << "no row for port " << i << " " << symbol;
            const Row& row = rows[at];
            // A row that both plugins share is simply marked twice.
            found[at] = true;
            EXPECT_EQ(row[2], name) << symbol;
            const bool output = lilv_port_is_a(plugin, port, uri(LV2_CORE__OutputPort));
            const bool control = lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort));
            // Only control outputs must be described as outputs; other outputs are not held to
            // that wording.
            if (output && control) {
                EXPECT_EQ(row[3].rfind("output", 0), 0u) << symbol << ": " << row[3];
            }
            // An empty cell claims no default and is passed over. A number given for a port that
            // declares none is compared with NaN and fails.
            if (!row[4].empty()) {
                EXPECT_EQ(number(row[4]), def[i]) << symbol;
            }
        }
    }
    for (size_t at = 1; at < rows.size(); ++at)
        EXPECT_TRUE(found[at]) << "a row for no port: " << rows[at][0] << " " << rows[at][1];
}

} // namespace
