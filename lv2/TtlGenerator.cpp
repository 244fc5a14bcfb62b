// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The description generator: the manifest, the plugin description and its
// control ports, all derived from a freshly created, never activated plugin.
#include "lv2/TtlGenerator.hpp"

#include "lv2/Lv2Ports.hpp"
#include "plugin/PluginInfo.hpp"

#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/port-props/port-props.h"
#include "lv2/units/units.h"
#include "lv2/urid/urid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using Framework::AudioPort;
using Framework::ParameterEnumerationValues;
using Framework::ParameterRanges;
using Framework::PluginAdapter;
using Framework::String;

namespace {

constexpr char doapPrefix[] = "http://usefulinc.com/ns/doap#";
constexpr char foafPrefix[] = "http://xmlns.com/foaf/0.1/";
constexpr char modPrefix[] = "http://moddevices.com/ns/mod#";
constexpr char rdfPrefix[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char rdfsPrefix[] = "http://www.w3.org/2000/01/rdf-schema#";
// Not declared as a prefix in the description, so the one property that uses it is written as a
// full URI.
constexpr char lv2extPropsPrefix[] = "http://kxstudio.sf.net/ns/lv2ext/props#";

// Null-terminated lists; prefixed names stay as they are, full URIs get <...>.
const char* const optionalFeatures[] = {LV2_CORE__hardRTCapable, LV2_BUF_SIZE__boundedBlockLength,
                                        nullptr};
// Matches what instantiate insists on: without the options feature or a usable URID map it returns
// null. The name opts:options works unbracketed because buildPluginDescription declares the opts:
// prefix.
const char* const requiredFeatures[] = {"opts:options", LV2_URID__map, nullptr};
// The keys that optionsSet acts on. Keep the two in step, since a host reads here what it may
// change on a running instance.
const char* const supportedOptions[] = {LV2_BUF_SIZE__nominalBlockLength,
                                        LV2_BUF_SIZE__maxBlockLength, LV2_PARAMETERS__sampleRate,
                                        nullptr};

// Tells a full URI from a prefixed name. "opts:options" has a colon but neither "://" nor a
// leading "urn:", so it counts as prefixed and gets no brackets.
bool isFullUri(const char* text) noexcept
{
    return std::strstr(text, "://") != nullptr || std::strncmp(text, "urn:", 4) == 0;
}

// Writes one property with its entries as a Turtle object list: a comma after each entry but the
// last, then a semicolon that leaves the subject open for the next property. An empty list writes
// nothing at all.
void appendList(String& text, const char* property, const char* const* entries)
{
    // Four leading spaces, the property and the space after it. For lv2:requiredFeature that is 4
    // + 19 + 1 = 24 columns, which puts later entries under the first.
    const size_t indent = 4 + std::strlen(property) + 1;

    for (const char* const* entry = entries; *entry != nullptr; ++entry) {
        if (entry == entries) {
            text += "    ";
            text += property;
            text += " ";
        } else {
            for (size_t i = 0; i < indent; ++i)
                text += " ";
        }

        if (isFullUri(*entry)) {
            text += "<";
            text += *entry;
            text += ">";
        } else {
            text += *entry;
        }

        // Looking one entry ahead is in bounds, because the terminating null is itself an element.
        text += entry[1] != nullptr ? " ,\n" : " ;\n\n";
    }
}

// Writes the ports of one direction as a complete lv2:port statement. The numbers come from
// Lv2Ports, as in connectPort: inputs are 0 to 2 and outputs 3 to 4. Turtle allows the property to
// be repeated, so inputs, outputs and control ports can each open their own.
void appendAudioPorts(String& text, const PluginAdapter& adapter, bool input)
{
    const uint32_t count = input ? Lv2Ports::audioInputCount : Lv2Ports::audioOutputCount;

    for (uint32_t i = 0; i < count; ++i) {
        const AudioPort& port = adapter.getAudioPort(input, i);
        const uint32_t index = input ? Lv2Ports::audioInputPort(i) : Lv2Ports::audioOutputPort(i);
        const bool cv = (port.hints & Framework::audioHintCV) != 0;

        text += i == 0 ? "    lv2:port [\n" : "    [\n";
        if (input)
            text += cv ? "        a lv2:InputPort, lv2:CVPort ;\n"
                       : "        a lv2:InputPort, lv2:AudioPort ;\n";
        else
            text += cv ? "        a lv2:OutputPort, lv2:CVPort ;\n"
                       : "        a lv2:OutputPort, lv2:AudioPort ;\n";
        text += "        lv2:index " + String(index) + " ;\n";
        text += "        lv2:symbol \"lv2_" + port.symbol + "\" ;\n";
        text += "        lv2:name \"" + port.name + "\" ;\n";
        if ((port.hints & Framework::audioHintSidechain) != 0)
            text += "        lv2:portProperty lv2:isSideChain;\n";
        text += i + 1 < count ? "    ] ,\n" : "    ] ;\n\n";
    }
}

// Integer parameters show whole numbers, truncated toward zero; the rest six decimals.
String number(float value, bool integer)
{
    // With the integer flag 2.7 becomes "2" and -2.7 becomes "-2"; without it 0.5 becomes
    // "0.500000". An integer parameter's value must fit int32_t, as converting a float beyond that
    // is undefined.
    return integer ? String(static_cast<int32_t>(value)) : String(value);
}

// Needs at least one value: the first bracket is opened before the loop and closed inside it, so a
// count of 0 would leave it open. appendControlPorts checks the count before calling.
void appendScalePoints(String& text, const ParameterEnumerationValues& enumValues)
{
    // One value cannot make a restricted choice, so it never becomes an enumeration.
    if (enumValues.count != 1 && enumValues.restrictedMode)
        text += "        lv2:portProperty lv2:enumeration ;\n";

    text += "        lv2:scalePoint [\n";
    for (uint32_t j = 0; j < enumValues.count; ++j) {
        // The first point uses the bracket opened with the property; later points open their own.
        if (j > 0)
            text += "        [\n";
        text += "            rdfs:label  \"\"\"" + enumValues.values[j].label + "\"\"\" ;\n";
        text += "            rdf:value " + String(enumValues.values[j].value) + " ;\n";
        text += j + 1 < enumValues.count ? "        ] ,\n" : "        ] ;\n\n";
    }
}

// Units in the table refer to the LV2 vocabulary; any other text gets a unit defined in place,
// with the text as both label and symbol. The caller skips empty units, which would otherwise
// produce a nameless definition.
void appendUnit(String& text, const String& unit)
{
    struct KnownUnit
    {
        const char* text;
        const char* line;
    };
    static const KnownUnit knownUnits[] = {
        {"db", "        unit:unit unit:db ;\n"},   {"dB", "        unit:unit unit:db ;\n"},
        {"hz", "        unit:unit unit:hz ;\n"},   {"Hz", "        unit:unit unit:hz ;\n"},
        {"khz", "        unit:unit unit:khz ;\n"}, {"kHz", "        unit:unit unit:khz ;\n"},
        {"mhz", "        unit:unit unit:mhz ;\n"}, {"mHz", "        unit:unit unit:mhz ;\n"},
        {"ms", "        unit:unit unit:ms ;\n"},   {"s", "        unit:unit unit:s ;\n"},
        {"%", "        unit:unit unit:pc ;\n"},
    };

    // The comparison is exact, so only the listed spellings match: "kHz" and "khz" do, while "KHZ"
    // falls through to the definition below.
    for (const KnownUnit& known : knownUnits) {
        if (std::strcmp(unit.buffer(), known.text) == 0) {
            text += known.line;
            return;
        }
    }

    text += "        unit:unit [\n";
    text += "            a unit:Unit ;\n";
    text += "            rdfs:label  \"" + unit + "\" ;\n";
    text += "            unit:symbol \"" + unit + "\" ;\n";
    // The %f is meant for the host, which puts the port's value there; it is not formatted here.
    text += "            unit:render \"%f " + unit + "\" ;\n";
    text += "        ] ;\n";
}

// Turns hint bits into port properties. The tests are independent, so one port can collect
// several, for example both toggled and integer.
void appendPortProperties(String& text, uint32_t hints)
{
    using namespace Framework;

    // Comparing with the whole of hintTrigger requires all its bits, where a test against zero
    // would accept any one of them.
    if ((hints & hintBoolean) != 0 && (hints & hintTrigger) == hintTrigger)
        text += "        lv2:portProperty <" LV2_PORT_PROPS__trigger "> ;\n";
    if ((hints & hintBoolean) != 0)
        text += "        lv2:portProperty lv2:toggled ;\n";
    if ((hints & hintInteger) != 0)
        text += "        lv2:portProperty lv2:integer ;\n";
    if ((hints & hintLogarithmic) != 0)
        text += "        lv2:portProperty <" LV2_PORT_PROPS__logarithmic "> ;\n";
    // Applies to inputs alone: an output is written by the plugin, so the lack of the automatable
    // hint says nothing about it. Both URIs are objects of one statement, hence the comma.
    if ((hints & hintAutomatable) == 0 && (hints & hintOutput) == 0) {
        text += "        lv2:portProperty <" LV2_PORT_PROPS__expensive "> ,\n";
        text += "                         <";
        text += lv2extPropsPrefix;
        text += "NonAutomable> ;\n";
    }
}

// The name comes with its colon, and with a padding space where needed to make five characters, so
// that the URIs line up.
void appendPrefix(String& text, const char* name, const char* uri)
{
    text += "@prefix ";
    text += name;
    text += " <";
    text += uri;
    text += "> .\n";
}

// The short entry a host reads first: it names the binary and points to the file with the full
// description. It declares just the two prefixes it uses, so a property from another vocabulary
// needs its prefix added here.
String buildManifest(const String& basename, const String& descriptionFile)
{
    String text;
    appendPrefix(text, "lv2: ", LV2_CORE_PREFIX);
    appendPrefix(text, "rdfs:", rdfsPrefix);
    text += "\n";
    text += "<";
    text += PluginInfo::uri;
    text += ">\n";
    text += "    a lv2:Plugin ;\n";
    text += "    lv2:binary <" + basename + ".so> ;\n";
    text += "    rdfs:seeAlso <" + descriptionFile + "> .\n";
    text += "\n";
    return text;
}

// Returns 0, or the error number of the failure (EIO when the system gave none).
// C stdio rather than iostreams: a module with the C++ runtime linked in would need
// glibc 2.33 for std::ofstream alone.
int writeFile(const char* name, const String& text)
{
    // Cleared so that a failure for which the library sets no number is reported as EIO and not as
    // some older error.
    errno = 0;
    std::FILE* const file = std::fopen(name, "w");
    if (file == nullptr)
        return errno != 0 ? errno : EIO;
    std::fwrite(text.buffer(), 1, text.length(), file);
    std::fputc('\n', file);
    int error = 0;
    // The results of the writes above are not looked at, because the stream's error flag stays set
    // until asked for here. The flush comes first, since buffered text may fail only when it
    // reaches the system.
    if (std::fflush(file) != 0 || std::ferror(file) != 0)
        error = errno != 0 ? errno : EIO;
    // The file is closed even after an error, and an earlier error keeps its place over one from
    // closing.
    if (std::fclose(file) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    return error;
}

// A progress message, on its way out at once.
void progress(const char* text)
{
    // fputs adds no line break, so successive pieces join into one line such as "Writing
    // manifest.ttl... done!".
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

// Writes a port for each parameter, in index order, as the binding expects: parameter i is port 5
// + i, so the first parameter is port 5. Without parameters nothing is written.
void appendControlPorts(const PluginAdapter& adapter, String& text)
{
    using namespace Framework;

    const uint32_t count = adapter.getParameterCount();

    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = Lv2Ports::controlPort(i);
        const uint32_t hints = adapter.getParameterHints(i);
        const bool output = (hints & hintOutput) != 0;

        text += i == 0 ? "    lv2:port [\n" : "    [\n";
        text += output ? "        a lv2:OutputPort, lv2:ControlPort ;\n"
                       : "        a lv2:InputPort, lv2:ControlPort ;\n";
        text += "        lv2:index " + String(index) + " ;\n";

        // Name, range and default are fixed text here; the parameter's own are not consulted. A
        // port value of 1 reaches the plugin as 1 - 1 = 0, not bypassed, which is why the default
        // is 1. An output with this designation is described like any other parameter.
        if (!output && adapter.getParameterDesignation(i) == designationBypass) {
            // The host's standard enable switch; the run cycle inverts its value.
            text += "        lv2:name \"Enabled\" ;\n";
            text += "        lv2:symbol \"lv2_enabled\" ;\n";
            text += "        lv2:default 1 ;\n";
            text += "        lv2:minimum 0 ;\n";
            text += "        lv2:maximum 1 ;\n";
            text += "        lv2:portProperty lv2:toggled , lv2:integer ;\n";
            text += "        lv2:designation lv2:enabled ;\n";
        } else {
            const bool integer = (hints & hintInteger) != 0;

            // Triple quotes let the text contain line breaks and single quotation marks.
            text += "        lv2:name \"\"\"" + adapter.getParameterName(i) + "\"\"\" ;\n";

            const String& symbol = adapter.getParameterSymbol(i);
            // A port needs a symbol, so a parameter without one gets a name from its port number
            // less one: parameter 0, at port 5, becomes lv2_port_4. Changing the audio port counts
            // would therefore change these symbols too.
            if (symbol.isNotEmpty())
                text += "        lv2:symbol \"" + symbol + "\" ;\n";
            else
                text += "        lv2:symbol \"lv2_port_" + String(index - 1) + "\" ;\n";

            const String& shortName = adapter.getParameterShortName(i);
            if (shortName.isNotEmpty())
                text += "        lv2:shortName \"\"\"" + shortName + "\"\"\" ;\n";

            // The plugin is newly created, so its current value is its starting value. Outputs get
            // no default, as the host does not set them.
            if (!output)
                text +=
                    "        lv2:default " + number(adapter.getParameterValue(i), integer) + " ;\n";

            const ParameterRanges& ranges = adapter.getParameterRanges(i);
            text += "        lv2:minimum " + number(ranges.min, integer) + " ;\n";
            text += "        lv2:maximum " + number(ranges.max, integer) + " ;\n";

            const ParameterEnumerationValues& enumValues = adapter.getParameterEnumValues(i);
            if (enumValues.count != 0)
                appendScalePoints(text, enumValues);

            const String& unit = adapter.getParameterUnit(i);
            if (unit.isNotEmpty())
                appendUnit(text, unit);

            const String& description = adapter.getParameterDescription(i);
            if (description.isNotEmpty())
                text += "        rdfs:comment \"\"\"" + description + "\"\"\" ;\n";

            appendPortProperties(text, hints);
        }

        text += i + 1 < count ? "    ] ,\n" : "    ] ;\n\n";
    }
}

// Builds one Turtle subject. Prefixes must precede their use, and the helpers end their statements
// with a semicolon so that the next can follow. The full stop after the minor version closes the
// subject, so new properties belong before that line.
String buildPluginDescription(const PluginAdapter& adapter)
{
    String text;

    appendPrefix(text, "doap:", doapPrefix);
    appendPrefix(text, "foaf:", foafPrefix);
    appendPrefix(text, "lv2: ", LV2_CORE_PREFIX);
    appendPrefix(text, "mod: ", modPrefix);
    appendPrefix(text, "opts:", LV2_OPTIONS_PREFIX);
    appendPrefix(text, "rdf: ", rdfPrefix);
    appendPrefix(text, "rdfs:", rdfsPrefix);
    appendPrefix(text, "unit:", LV2_UNITS_PREFIX);
    text += "\n";

    text += "<";
    text += PluginInfo::uri;
    text += ">\n";
    text += "    a lv2:PhaserPlugin, lv2:Plugin ;\n";
    text += "\n";
    text += "    lv2:extensionData opts:interface ;\n";
    text += "\n";

    appendList(text, "lv2:optionalFeature", optionalFeatures);
    appendList(text, "lv2:requiredFeature", requiredFeatures);
    appendList(text, "opts:supportedOption", supportedOptions);

    appendAudioPorts(text, adapter, true);
    appendAudioPorts(text, adapter, false);

    appendControlPorts(adapter, text);

    const char* const description = adapter.getDescription();
    // An empty description is left out altogether. The text is read directly, so it must not be
    // null.
    if (description[0] != '\0') {
        text += "    rdfs:comment \"\"\"";
        text += description;
        text += "\"\"\" ;\n\n";
    }

    text += "    mod:brand \"";
    text += PluginInfo::brand;
    text += "\" ;\n";
    text += "    mod:label \"";
    text += PluginInfo::name;
    text += "\" ;\n\n";

    text += "    doap:name \"\"\"";
    text += adapter.getName();
    text += "\"\"\" ;\n";

    const char* const license = adapter.getLicense();
    // A license with "://" is written as a link, anything else as quoted text. This test is
    // narrower than isFullUri: a "urn:" license ends up as text.
    if (std::strstr(license, "://") != nullptr) {
        text += "    doap:license <";
        text += license;
        text += "> ;\n\n";
    } else {
        text += "    doap:license \"\"\"";
        text += license;
        text += "\"\"\" ;\n\n";
    }

    const char* const homePage = adapter.getHomePage();
    text += "    doap:maintainer [\n";
    text += "        foaf:name \"\"\"";
    text += adapter.getMaker();
    text += "\"\"\" ;\n";
    if (homePage[0] != '\0') {
        text += "        foaf:homepage <";
        text += homePage;
        text += "> ;\n";
    }
    text += "    ] ;\n\n";

    const uint32_t version = adapter.getVersion();
    // The second byte gives the micro version and the lowest byte the minor one, raised by 2 when
    // the third byte is not zero. So 0x010203 gives micro 2 and minor 3 + 2 = 5, while 0x000203
    // gives micro 2 and minor 3.
    const uint32_t microVersion = (version >> 8) & 0xFF;
    const uint32_t minorVersion = (version & 0xFF) + (((version >> 16) & 0xFF) != 0 ? 2 : 0);
    text += "    lv2:microVersion " + String(microVersion) + " ;\n";
    text += "    lv2:minorVersion " + String(minorVersion) + " .\n";

    return text;
}

// Writes both files into the current directory. A base name of "abc" gives abc.ttl and a manifest
// that refers to abc.so and abc.ttl.
void lv2_generate_ttl(const char* basename)
{
    int error = 0;
    // Must be set before the adapter is constructed, since the plugin is created in that
    // constructor. They are cleared right after, so these values do not linger for a later plugin.
    Framework::nextSampleRate = 44100.0;
    Framework::nextBufferSize = 512;
    {
        // The enclosing block destroys the plugin before errno is set below, so its clean-up
        // cannot overwrite the result.
        PluginAdapter adapter(nullptr, nullptr);
        Framework::nextSampleRate = 0.0;
        Framework::nextBufferSize = 0;

        const String base(basename != nullptr ? basename : "");
        const String descriptionFile = base + ".ttl";

        progress("Writing manifest.ttl...");
        error = writeFile("manifest.ttl", buildManifest(base, descriptionFile));
        progress(" done!\n");

        progress("Writing ");
        progress(descriptionFile.buffer());
        progress("...");
        const int descriptionError =
            writeFile(descriptionFile.buffer(), buildPluginDescription(adapter));
        // The description is attempted even when the manifest failed; if both fail, the manifest's
        // error is the one reported.
        if (error == 0)
            error = descriptionError;
        progress(" done!\n");
    }
    // The progress lines stay as they are; the bundle tool learns of a failed file
    // through errno, set last so that nothing after the writes can change it.
    errno = error;
}
