// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Renders a MOD GUI's icon template and stylesheet with mustache.js and the
// variables mod-ui gives them (html/js/modgui.js, getTemplateData), from what
// vorna-modgui-data read through lilv, and writes a page that shows the pedal
// as mod-ui first shows it: every control at its default, the effect on, under
// the rules of mod-ui's that reach into a pedal.
//   render-icon.js DATA.json OUTDIR     writes OUTDIR/icon.html and OUTDIR/pedal.html
// With a list among the controls, also OUTDIR/states.html, the pedal once per
// choice of each list and once with none marked, and OUTDIR/states.json, which
// is which.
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

// mod-ui's rules that reach into every pedal, as far as they are known here
// (modgui/README.md): its stylesheet's font for every element, and its jacks.
// Into each jack it puts a plug element of its own, right after the element of
// class mod-pedal-input-image (or -output-image), and the cable ends on that
// element; then it packs the jacks of each side, setting every jack's top but
// the first's inline. The plug here is a block as tall as mod-ui's own jack
// pictures (56 px) across its jack; the cable's end is taken as its centre.
const modUiFont = '* { font-family: "cooper hewitt", Sans-serif !important; }';

function placeJacks(root) {
    const gap = 13;
    for (const side of ['input', 'output']) {
        const jacks = [...root.querySelectorAll('[mod-role]')].filter((element) =>
            new RegExp('^' + side + '-(audio|cv|midi)-port$').test(element.getAttribute('mod-role')));
        let previous = null;
        for (const jack of jacks) {
            const image = jack.querySelector('.mod-pedal-' + side + '-image');
            if (image) {
                const plug = document.createElement('div');
                plug.className = 'vorna-render-plug';
                plug.style.cssText = 'display: block; height: 56px;';
                image.after(plug);
            }
            if (previous)
                jack.style.top = previous.offsetTop + previous.offsetHeight + gap + 'px';
            previous = jack;
        }
    }
}

// What mod-ui does once the icon is in the page, for a new instance: each
// control shows its value (a film strip's frame counted from the picture's
// size, the first for the minimum, the last for the maximum; a list marks its
// option), and the light is on, the effect not bypassed.
function startUp(root, ports) {
    const waits = [];
    for (const element of root.querySelectorAll('[mod-role="input-control-port"]')) {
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
    for (const light of root.querySelectorAll('[mod-role="bypass-light"]'))
        light.classList.add('on');
    return Promise.all(waits);
}

// Where things landed, for the tests (tests/modgui/check-layout.py): the
// pedal's box; each jack's box, its picture's box and the plug's; the title's
// lines as drawn and
// as they wrap in fonts from 70 % to 120 % as wide (its font size scaled, so a
// box sized in the font's own units scales with it, as it would); the window's
// box; and the box of each thing on the pedal's face. Written into the page as
// JSON, which Chromium's DOM dump keeps.
function measure(root, label, sizes) {
    const box = (element) => {
        const r = element.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    };
    const jacks = [...root.querySelectorAll('[mod-role]')]
        .filter((element) => /^(input|output)-(audio|cv|midi)-port$/.test(element.getAttribute('mod-role')))
        .map((jack) => {
            const image = jack.querySelector('.mod-pedal-input-image, .mod-pedal-output-image');
            const plug = jack.querySelector('.vorna-render-plug');
            const style = image && getComputedStyle(image);
            return {
                role: jack.getAttribute('mod-role'),
                symbol: jack.getAttribute('mod-port-symbol'),
                jack: box(jack),
                image: image && box(image),
                plug: plug && box(plug),
                picture: style && style.backgroundImage,
                picturePosition: style && style.backgroundPosition,
            };
        });
    const lines = (element) => {
        const words = [];
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            for (const match of node.data.matchAll(/\S+/g)) {
                const range = document.createRange();
                range.setStart(node, match.index);
                range.setEnd(node, match.index + match[0].length);
                const r = range.getClientRects()[0];
                words.push({ text: match[0], top: Math.round(r.top), left: r.left, right: r.right });
            }
        }
        const rows = [];
        for (const word of words) {
            const row = rows.find((line) => line.top === word.top);
            if (row) {
                row.words.push(word.text);
                row.left = Math.min(row.left, word.left);
                row.right = Math.max(row.right, word.right);
            } else {
                rows.push({ top: word.top, words: [word.text], left: word.left, right: word.right });
            }
        }
        rows.sort((a, b) => a.top - b.top);
        return rows.map((row) => ({ text: row.words.join(' '), left: row.left, right: row.right,
            width: row.right - row.left }));
    };
    const squash = (text) => text.split(/\s+/).filter(Boolean).join(' ');
    const title = [...root.querySelectorAll('*')].filter((e) => squash(e.textContent) === squash(label)).pop();
    const titles = [];
    if (title) {
        const size = parseFloat(getComputedStyle(title).fontSize);
        for (let percent = 70; percent <= 120; percent += 5) {
            const probe = title.cloneNode(true);
            probe.style.visibility = 'hidden';
            probe.style.fontSize = size * percent / 100 + 'px';
            title.after(probe);
            titles.push({ percent, lines: lines(probe) });
            probe.remove();
        }
    }
    const glass = root.querySelector('.vorna-window');
    // What the pedal shows on its face, each part with the thing it belongs to:
    // each control's widget, its title's text as drawn and the picture behind
    // it (a knob's scale), the window, the light and the footswitch; none hidden.
    const face = [];
    for (const element of root.querySelectorAll('[mod-role="input-control-port"], [mod-role="bypass"], ' +
        '[mod-role="bypass-light"], .vorna-window')) {
        const owner = element.getAttribute('mod-port-symbol') || element.getAttribute('mod-role') || 'window';
        face.push({ owner, what: owner, box: box(element) });
    }
    for (const control of root.querySelectorAll('.vorna-control')) {
        const widget = control.querySelector('[mod-role="input-control-port"]');
        const owner = widget ? widget.getAttribute('mod-port-symbol') : '?';
        for (const name of control.querySelectorAll('.vorna-title')) {
            const range = document.createRange();
            range.selectNodeContents(name);
            const r = range.getBoundingClientRect();
            face.push({ owner, what: 'the title ' + JSON.stringify(name.textContent.trim()),
                box: { left: r.left, top: r.top, width: r.width, height: r.height } });
        }
        const style = getComputedStyle(control);
        const size = sizes[style.backgroundImage];
        if (size) {
            const r = control.getBoundingClientRect();
            const [x, y] = style.backgroundPosition.split(' ').map(parseFloat);
            face.push({ owner, what: 'the picture behind ' + owner,
                box: { left: r.left + x, top: r.top + y, width: size[0], height: size[1] } });
        }
    }
    return {
        pedal: box(root.firstElementChild),
        jacks,
        title: title ? { drawn: lines(title), box: box(title), fonts: titles } : null,
        window: glass ? box(glass) : null,
        face: face.filter((part) => part.box.width > 0 && part.box.height > 0),
    };
}

// The size of each picture behind a control, by its computed url(...), as it
// is drawn (background-size auto: its own).
function pictureSizes() {
    const urls = new Set([...document.querySelectorAll('.vorna-control')]
        .map((control) => getComputedStyle(control).backgroundImage).filter((url) => url.startsWith('url(')));
    return Promise.all([...urls].map((url) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([url, [image.naturalWidth, image.naturalHeight]]);
        image.onerror = () => resolve([url, null]);
        image.src = url.replace(/^url\(["']?|["']?\)$/g, '');
    }))).then((pairs) => Object.fromEntries(pairs.filter(([, size]) => size)));
}

function show(instances, label) {
    const waits = instances.map((instance) => {
        const root = document.getElementById(instance.id);
        placeJacks(root);
        return startUp(root, instance.ports);
    });
    Promise.all(waits).then(() => document.fonts.ready).then(pictureSizes).then((sizes) => {
        const layout = instances.map((instance) => Object.assign(
            { id: instance.id, state: instance.state }, measure(document.getElementById(instance.id), label, sizes)));
        const data = document.createElement('script');
        data.type = 'application/json';
        data.id = 'vorna-render-layout';
        data.textContent = JSON.stringify(layout).replace(/</g, '\\u003c');
        document.body.appendChild(data);
    });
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

// A page of pedals inside mod-ui's own wrapper, on a transparent page, each
// in a cell with room for its jacks on both sides: the widest pedal (Vorna
// phaser's, 560 x 540 px) with its jacks, and a gap, so that none covers the
// next.
const cell = { width: 760, height: 640 };

function page(instances, columns) {
    const pedals = instances.map((instance, i) => {
        const left = 100 + (i % columns) * cell.width;
        const top = 20 + Math.floor(i / columns) * cell.height;
        return `<div class="mod-pedal" id="${instance.id}" mod-instance="vorna${i}" ` +
            `style="position: absolute; left: ${left}px; top: ${top}px;">\n${icon}</div>\n`;
    });
    return `<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<link rel="icon" href="data:,">
<style>html, body { margin: 0; background: transparent; }</style>
<style>${modUiFont}</style>
<style>
${style}</style>
</head>
<body>
${pedals.join('')}<script>
${placeJacks.toString()}
${startUp.toString()}
${measure.toString()}
${pictureSizes.toString()}
${show.toString()}
show(${JSON.stringify(instances)}, ${JSON.stringify(gui.label)});
</script>
</body>
</html>
`;
}

fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'icon.html'), icon);
fs.writeFileSync(path.join(outDir, 'pedal.html'),
    page([{ id: 'pedal', state: null, ports }], 1));
// The same pedal once for each choice of each list, and once with none of its
// choices marked: what the pedal shows as each is chosen in mod-ui, and what it
// shows where nothing follows the choice.
const states = [];
for (const port of effect.ports.control.input.filter((p) => p.enumeration)) {
    for (const value of port.scalePoints.map((point) => point.value).concat([null])) {
        const set = JSON.parse(JSON.stringify(ports));
        set[port.symbol].value = value;
        states.push({ id: 'state' + states.length, state: { symbol: port.symbol, value }, ports: set });
    }
}
if (states.length > 0) {
    fs.writeFileSync(path.join(outDir, 'states.html'), page(states, 4));
    fs.writeFileSync(path.join(outDir, 'states.json'), JSON.stringify(
        { columns: 4, rows: Math.ceil(states.length / 4), cell: [cell.width, cell.height],
          states: states.map(({ id, state }) => ({ id, state })) }));
}
