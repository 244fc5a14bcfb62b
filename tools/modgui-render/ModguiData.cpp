// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What mod-ui reads through lilv about a plugin and its MOD GUI, as JSON, for
// render-icon.js to build the icon template's variables from.
//   vorna-modgui-data --list     the URIs of the plugins that have a modgui:gui, one a line
//   vorna-modgui-data URI        that plugin and its GUI
// The world is the one LV2_PATH names, as a host loads it, plus LV2's units, whose
// labels and renderings mod-ui shows. Ports are sorted into mod-ui's groups: an
// lv2:CVPort counts as CV only when it is also a mod:CVPort, as in mod-ui without
// MOD_UI_ALLOW_REGULAR_CV, and an atom port only when it carries MIDI.
#include "lv2/atom/atom.h"
#include "lv2/core/lv2.h"
#include "lv2/midi/midi.h"
#include "lv2/port-props/port-props.h"
#include "lv2/units/units.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Joined in front of a bare term such as iconTemplate or brand to form the full predicate URI, so
// the closing # has to stay. The same goes for the two prefixes below.
constexpr char modgui[] = "http://moddevices.com/ns/modgui#";
constexpr char mod[] = "http://moddevices.com/ns/mod#";
constexpr char rdfs[] = "http://www.w3.org/2000/01/rdf-schema#";

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast matters where char is signed: a UTF-8 byte such as 0xc3 would compare as
            // negative, fall below 0x20 and be escaped.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Backslash, u, four digits and the terminator take 7 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Nine significant digits are enough to read back the same float, at the price of showing its
// rounding: 0.1 comes out as 0.100000001.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Members of one JSON object, written in the order they are added.
class Object
{
public:
    // Takes finished JSON and stores it as it is, so numbers, arrays and nested objects go through
    // here and plain text through text(). Returning the object allows chains on a temporary that
    // end in str(), which hands back a string of its own.
    Object& add(const char* key, const std::string& json)
    {
        fMembers.emplace_back(key, json);
        return *this;
    }
    Object& text(const char* key, const std::string& value) { return add(key, quoted(value)); }
    // A length above 1 means a member already follows the opening brace, so the comma goes in
    // front of the second member and later ones. No members gives {}. A key added twice would be
    // written twice.
    std::string str() const
    {
        std::string out = "{";
        for (const auto& [key, json] : fMembers)
            out += (out.size() > 1 ? ", " : "") + quoted(key) + ": " + json;
        return out + "}";
    }

private:
    std::vector<std::pair<std::string, std::string>> fMembers;
};

// Joins items that are already JSON, with the same comma test as Object::str(). An empty list
// gives [].
std::string array(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (const std::string& item : items)
        out += (out.size() > 1 ? ", " : "") + item;
    return out + "]";
}

// Runs the lilv queries and builds the JSON from them. pluginJson() is the outermost step: it
// sorts the ports with group(), writes them with portJson() and adds guiJson(). The world is
// borrowed and has to outlive the reader, whose destructor still frees nodes made from it.
class Reader
{
public:
    explicit Reader(LilvWorld* world) : fWorld(world) {}
    ~Reader()
    {
        for (LilvNode* node : fNodes)
            lilv_node_free(node);
    }

    // Makes a URI node that the reader keeps until it is destroyed, so callers can pass the result
    // straight into a lilv call and must not free it. The vector holds pointers, so its growth
    // leaves nodes handed out earlier valid. Repeated texts get a new node each time.
    const LilvNode* uri(const std::string& text)
    {
        return fNodes.emplace_back(lilv_new_uri(fWorld, text.c_str()));
    }
    // The first object of subject-predicate, as text ("" when there is none).
    std::string get(const LilvNode* subject, const std::string& predicate)
    {
        LilvNode* const value = lilv_world_get(fWorld, subject, uri(predicate), nullptr);
        std::string text;
        // A URI value gives its URI and any other value its string form. A caller cannot tell an
        // absent value from an empty literal, as both give "".
        if (value != nullptr)
            text = lilv_node_is_uri(value) ? lilv_node_as_uri(value) : lilv_node_as_string(value);
        // The text has been copied by now, and freeing a null node does nothing.
        lilv_node_free(value);
        return text;
    }
    std::string path(const LilvNode* subject, const std::string& predicate)
    {
        LilvNode* const value = lilv_world_get(fWorld, subject, uri(predicate), nullptr);
        std::string text;
        if (value != nullptr && lilv_node_is_uri(value)) {
            char* const parsed = lilv_file_uri_parse(lilv_node_as_uri(value), nullptr);
            text = parsed != nullptr ? parsed : "";
            // The parsed path is allocated by lilv, so it goes back through lilv_free rather than
            // free or delete.
            lilv_free(parsed);
        }
        lilv_node_free(value);
        return text;
    }

    // The GUI mod-ui takes: the last one with a resources directory.
    LilvNode* gui(const LilvPlugin* plugin)
    {
        // The caller owns the result and frees it with lilv_node_free. It is null when no GUI
        // qualifies.
        LilvNodes* const guis = lilv_plugin_get_value(plugin, uri(std::string(modgui) + "gui"));
        LilvNode* chosen = nullptr;
        LILV_FOREACH(nodes, i, guis)
        {
            const LilvNode* const node = lilv_nodes_get(guis, i);
            if (!path(node, std::string(modgui) + "resourcesDirectory").empty()) {
                lilv_node_free(chosen);
                // The node belongs to the collection freed below, so a duplicate is kept. The
                // earlier choice is freed first, which makes the last match win without a leak.
                chosen = lilv_node_duplicate(node);
            }
        }
        lilv_nodes_free(guis);
        return chosen;
    }

    // The path and text fields are written even when the plugin does not state them, as "", so the
    // reader of the JSON finds the same keys for any GUI.
    std::string guiJson(const LilvNode* gui)
    {
        Object out;
        // These values are files in the bundle and go through path(). The fields in the next loop
        // are plain values and go through get().
        for (const char* file : {"resourcesDirectory", "iconTemplate", "settingsTemplate",
                                 "stylesheet", "screenshot", "thumbnail", "javascript"})
            out.text(file, path(gui, std::string(modgui) + file));
        for (const char* field : {"brand", "label", "model", "panel", "color", "knob"})
            out.text(field, get(gui, std::string(modgui) + field));
        // The GUI's own port list, by its lv2:index.
        std::vector<std::pair<long, std::string>> ports;
        LilvNodes* const nodes =
            lilv_world_find_nodes(fWorld, gui, uri(std::string(modgui) + "port"), nullptr);
        LILV_FOREACH(nodes, i, nodes)
        {
            const LilvNode* const port = lilv_nodes_get(nodes, i);
            const std::string index = get(port, LV2_CORE__index);
            // A port without an index gets the sort key -1, which puts it ahead of index 0, and
            // null in the JSON. An index that is present is written unquoted, as a number.
            ports.emplace_back(index.empty() ? -1 : std::stol(index),
                               Object()
                                   .add("index", index.empty() ? "null" : index)
                                   .text("symbol", get(port, LV2_CORE__symbol))
                                   .text("name", get(port, LV2_CORE__name))
                                   .str());
        }
        lilv_nodes_free(nodes);
        // Pairs compare by index first and by their JSON text second, so ports that share an index
        // still come out in a fixed order.
        std::sort(ports.begin(), ports.end());
        std::vector<std::string> items;
        for (const auto& port : ports)
            items.push_back(port.second);
        return out.add("ports", array(items)).str();
    }

    // Describes one port. Text that is not stated becomes "", while ranges leaves out what is
    // absent and units can be an empty object.
    std::string portJson(const LilvPlugin* plugin, const LilvPort* port)
    {
        Object out;
        out.add("index", std::to_string(lilv_port_get_index(plugin, port)));
        out.text("symbol", lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
        // Unlike the symbol above, which the plugin keeps, the name is a new node that has to be
        // freed here.
        LilvNode* const name = lilv_port_get_name(plugin, port);
        const std::string fullName = name != nullptr ? lilv_node_as_string(name) : "";
        lilv_node_free(name);
        out.text("name", fullName);
        // mod-ui's short name: lv2:shortName, else the name, cut at 16 characters.
        std::string shortName = portValue(plugin, port, LV2_CORE_PREFIX "shortName");
        if (shortName.empty())
            shortName = fullName;
        out.text("shortName", shortName.substr(0, 16));
        out.text("comment", portValue(plugin, port, std::string(rdfs) + "comment"));
        out.text("designation", portValue(plugin, port, LV2_CORE__designation));

        std::vector<std::string> properties;
        LilvNodes* const props = lilv_port_get_properties(plugin, port);
        LILV_FOREACH(nodes, i, props)
        {
            const std::string property = lilv_node_as_uri(lilv_nodes_get(props, i));
            // Keeps what follows the last # or /, so lv2core#integer becomes integer. With neither
            // character, find_last_of gives npos, adding 1 wraps to 0 and the whole text stays.
            properties.push_back(quoted(property.substr(property.find_last_of("#/") + 1)));
        }
        lilv_nodes_free(props);
        // Sorted by text, so the output does not depend on the order lilv returns them in.
        std::sort(properties.begin(), properties.end());
        out.add("properties", array(properties));

        Object ranges;
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // Fills in default, minimum and maximum in that order, and the nodes belong to the caller.
        // One that the port does not state stays null, and its key is then left out of ranges.
        lilv_port_get_range(plugin, port, &def, &min, &max);
        for (const auto& [key, node] :
             {std::pair{"minimum", min}, {"maximum", max}, {"default", def}})
            if (node != nullptr)
                ranges.add(key, number(lilv_node_as_float(node)));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        out.add("ranges", ranges.str());

        Object units;
        LilvNodes* const unitNodes = lilv_port_get_value(plugin, port, uri(LV2_UNITS__unit));
        if (unitNodes != nullptr && lilv_nodes_size(unitNodes) > 0) {
            // The port names a unit, and the unit's own label, render and symbol are looked up in
            // the world. For a standard unit they come from the units bundle that main() loads; a
            // unit described by the plugin itself is found the same way.
            const LilvNode* const unit = lilv_nodes_get_first(unitNodes);
            units.text("label", get(unit, std::string(rdfs) + "label"))
                .text("render", get(unit, LV2_UNITS__render))
                .text("symbol", get(unit, LV2_UNITS__symbol));
        }
        lilv_nodes_free(unitNodes);
        out.add("units", units.str());

        // The float beside the JSON makes the sort numeric, so 2 comes before 10. Points with
        // equal values are ordered by their JSON text.
        std::vector<std::pair<float, std::string>> points;
        LilvScalePoints* const scalePoints = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH(scale_points, i, scalePoints)
        {
            const LilvScalePoint* const point = lilv_scale_points_get(scalePoints, i);
            const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
            points.emplace_back(
                value, Object()
                           .add("value", number(value))
                           .text("label", lilv_node_as_string(lilv_scale_point_get_label(point)))
                           .str());
        }
        // The points belong to this collection, which can go now that their values and labels are
        // copied into strings.
        lilv_scale_points_free(scalePoints);
        std::sort(points.begin(), points.end());
        std::vector<std::string> items;
        for (const auto& point : points)
            items.push_back(point.second);
        out.add("scalePoints", array(items));
        return out.str();
    }

    // audio, control, cv or midi, and input or output; "" for a port mod-ui leaves out.
    std::pair<std::string, std::string> group(const LilvPlugin* plugin, const LilvPort* port)
    {
        // A port that is not an input counts as an output.
        const std::string direction =
            lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)) ? "input" : "output";
        if (lilv_port_is_a(plugin, port, uri(LV2_CORE__AudioPort)))
            return {"audio", direction};
        if (lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort)))
            return {"control", direction};
        if (lilv_port_is_a(plugin, port, uri(std::string(mod) + "CVPort")))
            return {"cv", direction};
        if (lilv_port_is_a(plugin, port, uri(LV2_ATOM__AtomPort)) &&
            lilv_port_supports_event(plugin, port, uri(LV2_MIDI__MidiEvent)))
            return {"midi", direction};
        return {"", ""};
    }

    // The GUI must not be null, so main() checks the result of gui() first. The node is used here
    // but stays the caller's to free.
    std::string pluginJson(const LilvPlugin* plugin, const LilvNode* gui)
    {
        const LilvNode* const subject = lilv_plugin_get_uri(plugin);
        LilvNode* const name = lilv_plugin_get_name(plugin);
        Object out;
        out.text("uri", lilv_node_as_uri(subject));
        out.text("name", name != nullptr ? lilv_node_as_string(name) : "");
        lilv_node_free(name);
        out.text("brand", get(subject, std::string(mod) + "brand"));
        out.text("label", get(subject, std::string(mod) + "label"));
        out.text("comment", get(subject, std::string(rdfs) + "comment"));
        for (const char* version : {"microVersion", "minorVersion"}) {
            const std::string value = get(subject, std::string(LV2_CORE_PREFIX) + version);
            // Written without quotes, as JSON numbers; a version the plugin does not state counts
            // as 0.
            out.add(version, value.empty() ? "0" : value);
        }

        // The first index follows the order of kinds below, and the second is 0 for input and 1
        // for output. A MIDI output therefore lands in groups[3][1]. Ports keep their index order
        // within a group, as the loop runs by index.
        std::vector<std::string> groups[4][2];
        const char* const kinds[] = {"audio", "control", "cv", "midi"};
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
            const auto [kind, direction] = group(plugin, port);
            for (int k = 0; k < 4; ++k)
                if (kind == kinds[k])
                    groups[k][direction == "output"].push_back(portJson(plugin, port));
        }
        Object ports;
        // Each of the four kinds is written with both lists, empty ones as [], so the shape of the
        // object does not depend on the plugin.
        for (int k = 0; k < 4; ++k)
            ports.add(kinds[k], Object()
                                    .add("input", array(groups[k][0]))
                                    .add("output", array(groups[k][1]))
                                    .str());
        out.add("ports", ports.str());
        out.add("parameters", "[]");
        out.add("gui", guiJson(gui));
        return out.str();
    }

private:
    // The port's counterpart of get(): the first value as text, or "" when there is none. The
    // value belongs to the collection, so it is copied before that is freed.
    std::string portValue(const LilvPlugin* plugin, const LilvPort* port, const std::string& key)
    {
        LilvNodes* const values = lilv_port_get_value(plugin, port, uri(key));
        std::string text;
        if (values != nullptr && lilv_nodes_size(values) > 0) {
            const LilvNode* const value = lilv_nodes_get_first(values);
            text = lilv_node_is_uri(value) ? lilv_node_as_uri(value) : lilv_node_as_string(value);
        }
        lilv_nodes_free(values);
        return text;
    }

    LilvWorld* fWorld;
    std::vector<LilvNode*> fNodes;
};

// Returns the exit status, so a caller can report and set it in one expression. Messages go to
// stderr, which leaves stdout to the URIs or the JSON.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vorna-modgui-data: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: vorna-modgui-data --list | vorna-modgui-data URI");
    LilvWorld* const world = lilv_world_new();
    lilv_world_load_all(world);
    // LV2_PATH names only the bundles to draw: the schemas come from the installed LV2.
    for (const char* bundle : {"/usr/lib/lv2/core.lv2/", "/usr/lib/lv2/units.lv2/"}) {
        // lilv wants a bundle as a directory URI, so the trailing slash in these paths is needed.
        LilvNode* const node = lilv_new_file_uri(world, nullptr, bundle);
        lilv_world_load_bundle(world, node);
        lilv_node_free(node);
    }
    // Loading a bundle reads its manifest; this call reads the specification files that manifest
    // points to, unit labels among them. It has to come after both bundles are loaded.
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    int status = 0;
    {
        // The inner scope destroys the reader, and with it the nodes it keeps, before
        // lilv_world_free.
        Reader reader(world);
        const LilvPlugins* const plugins = lilv_world_get_all_plugins(world);
        if (std::strcmp(argv[1], "--list") == 0) {
            std::vector<std::string> uris;
            LILV_FOREACH(plugins, i, plugins)
            {
                const LilvPlugin* const plugin = lilv_plugins_get(plugins, i);
                LilvNode* const gui = reader.gui(plugin);
                if (gui != nullptr)
                    uris.push_back(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
                lilv_node_free(gui);
            }
            // Sorted so the list does not depend on the order in which lilv holds the plugins.
            std::sort(uris.begin(), uris.end());
            for (const std::string& uri : uris)
                std::printf("%s\n", uri.c_str());
        } else {
            const LilvPlugin* const plugin = lilv_plugins_get_by_uri(plugins, reader.uri(argv[1]));
            // With no such plugin the GUI stays null too. The plugin is therefore tested first
            // below, so that each case gets its own message.
            LilvNode* const gui = plugin != nullptr ? reader.gui(plugin) : nullptr;
            if (plugin == nullptr)
                status = fail(std::string("no plugin ") + argv[1] + " on LV2_PATH");
            else if (gui == nullptr)
                status =
                    fail(std::string("no modgui:gui with a resources directory for ") + argv[1]);
            else
                std::printf("%s\n", reader.pluginJson(plugin, gui).c_str());
            lilv_node_free(gui);
        }
    }
    lilv_world_free(world);
    return status;
}
