// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Renders a MOD GUI's icon template and stylesheet with mustache.js and the
// variables mod-ui gives them (html/js/modgui.js, getTemplateData), from what
// vorna-modgui-data read through lilv, and writes a page that shows the pedal
// as mod-ui first shows it: every control at its default, the effect on.
//   render-icon.js DATA.json OUTDIR     writes OUTDIR/icon.html and OUTDIR/pedal.html
// Fails, naming them, on a tag whose name the variables do not hold (Mustache
// would render it as nothing), on {{ns}} or {{cns}} escaped (their text holds
// characters Mustache escapes), and on a /resources/ file the bundle lacks
// (mod-ui would serve its own file of that name, or none).
'use strict';

const fs = require('fs');
const path = require('path');
const Mustache = require('mustache');

const [dataPath, outDir] = process.argv.slice(2);
if (!dataPath || !outDir) {
    console.error('usage: render-icon.js DATA.json OUTDIR');
    process.exit(2);
}
const plugin = JSON.parse(fs.readFileSync(dataPath, 'utf8'));
const gui = plugin.gui;

// mod-ui's version: builder, micro, minor and release, then the load time for a
// plugin without mod:buildEnvironment (ours), fixed here so that every render is
// the same.
const version = ['0', plugin.microVersion, plugin.minorVersion, '0', '0'].join('_');
const ns = '?uri=' + escape(plugin.uri) + '&v=' + version;
const cns = '_' + escape(plugin.uri).split('/').join('_').split('%').join('_').split('.').join('_') + version;

// The designated ports mod-ui keeps for itself, and the ones a GUI must not show.
const hidden = ['enabled', 'freeWheeling', 'beatsPerBar', 'beatsPerMinute', 'speed'];
const effect = JSON.parse(JSON.stringify(plugin));
delete effect.gui;
effect.ports.control.input = effect.ports.control.input
    .filter((port) => !port.properties.includes('notOnGUI'))
    .filter((port) => !hidden.some((name) => port.designation.endsWith('#' + name)));
for (const port of effect.ports.control.input) {
    for (const property of ['enumeration', 'integer', 'logarithmic', 'toggled', 'trigger'])
        port[property] = port.properties.includes(property);
    port.steps = port.ranges.maximum - port.ranges.minimum + 1;
}
const controlPorts = plugin.ports.control.input.concat(plugin.ports.control.output);
const controls = gui.ports.map((entry) => {
    const port = controlPorts.find((p) => p.symbol === entry.symbol) || {};
    return {
        index: entry.index,
        symbol: entry.symbol,
        name: entry.name,
        comment: port.comment,
        scalePoints: port.scalePoints,
    };
});
const iconData = {
    effect,
    ns,
    cns,
    brand: gui.brand,
    label: gui.label,
    color: gui.color,
    knob: gui.knob,
    model: gui.model,
    panel: gui.panel,
    controls,
};

const problems = [];

// Walks the template as Mustache renders it, with the same context stack, and
// notes every name that resolves to nothing.
function check(tokens, context, where, template) {
    for (const token of tokens) {
        const [type, name] = token;
        const at = where + ':' + template.slice(0, token[2]).split('\n').length;
        if (type === 'name' || type === '&') {
            if (context.lookup(name) === undefined)
                problems.push(`${at}: {{${name}}} names nothing`);
            if (type === 'name' && (name === 'ns' || name === 'cns'))
                problems.push(`${at}: {{${name}}} is escaped; write {{{${name}}}}`);
        } else if (type === '#' || type === '^') {
            const value = context.lookup(name);
            if (value === undefined) {
                problems.push(`${at}: section ${name} names nothing`);
                continue;
            }
            if (type === '^') {
                if (!value || (Array.isArray(value) && value.length === 0))
                    check(token[4], context, where, template);
            } else if (Array.isArray(value)) {
                for (const item of value)
                    check(token[4], context.push(item), where, template);
            } else if (value && typeof value === 'object') {
                check(token[4], context.push(value), where, template);
            } else if (value) {
                check(token[4], context, where, template);
            }
        } else if (type === '>') {
            problems.push(`${at}: partial ${name}: mod-ui gives none`);
        }
    }
}

function render(file, data) {
    const template = fs.readFileSync(file, 'utf8');
    const where = path.basename(file);
    check(Mustache.parse(template), new Mustache.Context(data), where, template);
    const text = Mustache.render(template, data);
    if (/\{\{|\}\}/.test(text))
        problems.push(`${where}: braces left after rendering`);
    for (const match of text.matchAll(/\/resources\/([^?"'()\s]+)/g)) {
        if (!fs.existsSync(path.join(gui.resourcesDirectory, match[1])))
            problems.push(`${where}: /resources/${match[1]} is not in ${gui.resourcesDirectory}`);
    }
    return text;
}

const icon = render(gui.iconTemplate, iconData);
// mod-ui renders the stylesheet with these two alone.
const style = render(gui.stylesheet, { ns, cns });
if (problems.length > 0) {
    for (const problem of problems)
        console.error('render-icon: ' + problem);
    process.exit(1);
}

// What mod-ui does once the icon is in the page, for a new instance: each
// control shows its default (a film strip's frame counted from the picture's
// size, the first for the minimum, the last for the maximum; a list marks its
// option), and the light is on, the effect not bypassed.
function startUp(ports) {
    const waits = [];
    for (const element of document.querySelectorAll('[mod-role="input-control-port"]')) {
        const port = ports[element.getAttribute('mod-port-symbol')];
        if (!port)
            continue;
        const widget = element.getAttribute('mod-widget') || 'film';
        if (widget === 'custom-select') {
            for (const option of element.querySelectorAll('[mod-role="enumeration-option"]'))
                if (parseFloat(option.getAttribute('mod-port-value')) === port.value)
                    option.classList.add('selected');
            continue;
        }
        if (widget === 'switch')
            element.classList.add(port.value > port.minimum ? 'on' : 'off');
        const url = getComputedStyle(element).backgroundImage.replace(/^url\(["']?|["']?\)$/g, '');
        const image = new Image();
        waits.push(new Promise((resolve) => {
            image.onload = () => {
                const frames = Math.max(1, Math.round(image.naturalWidth * element.clientHeight /
                    (element.clientWidth * image.naturalHeight)));
                const span = port.logarithmic
                    ? Math.log(port.value / port.minimum) / Math.log(port.maximum / port.minimum)
                    : (port.value - port.minimum) / (port.maximum - port.minimum);
                const frame = Math.round(Math.min(1, Math.max(0, span)) * (frames - 1));
                element.style.backgroundPosition = -frame * element.clientWidth + 'px 0px';
                resolve();
            };
            image.onerror = resolve;
        }));
        image.src = url;
    }
    for (const light of document.querySelectorAll('[mod-role="bypass-light"]'))
        light.classList.add('on');
    return Promise.all(waits);
}

const ports = {};
for (const port of effect.ports.control.input) {
    ports[port.symbol] = {
        value: port.ranges.default,
        minimum: port.ranges.minimum,
        maximum: port.ranges.maximum,
        logarithmic: port.logarithmic,
    };
}
// The pedal inside mod-ui's own wrapper, on a transparent page, with room for
// the jacks on both sides.
const page = `<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<link rel="icon" href="data:,">
<style>html, body { margin: 0; background: transparent; }</style>
<style>
${style}</style>
</head>
<body>
<div class="mod-pedal" mod-instance="vorna" style="position: absolute; left: 100px; top: 20px;">
${icon}</div>
<script>
${startUp.toString()}
startUp(${JSON.stringify(ports)});
</script>
</body>
</html>
`;
fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'icon.html'), icon);
fs.writeFileSync(path.join(outDir, 'pedal.html'), page);
