// Compiles the factory presets of the panel description document into a C++ table, so that
// the plug-in's preset browser entries and its preset loading use the presets the page shows.
//
//   node generate.mjs <parameters.json> <output.cpp>
//
// The build runs this on the build machine. Each preset keeps the controls it names with the
// numbers the document writes; controls are referred to by id and checked against the
// parameter table when the output is compiled.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

// The plug-in feature every preset carries: it makes an instrument sound.
const kInstrument = 'instrument';

// The kind of sound, for a browser's categories: a preset whose arpeggiator is on is an arp;
// otherwise the first kind in this list with a word in the preset's name.
const kKindsByWord = [
    { feature: 'fx', words: ['Zap', 'Drop', 'Riser'] },
    { feature: 'bass', words: ['Bass', 'Reese', 'Sub', 'Acid'] },
    { feature: 'lead', words: ['Lead', 'Hoover'] },
    { feature: 'pad', words: ['Pad', 'Wash', 'Strings', 'Choir', 'Gate'] },
    { feature: 'keys', words: ['Keys', 'Piano'] },
    { feature: 'stab', words: ['Stab', 'Chord', 'Chords'] },
    { feature: 'pluck', words: ['Pluck'] },
];

// Character tags, from the switches the preset leaves on.
const kTagsBySwitch = [
    { feature: 'acid', id: 'acid_filter' },
    { feature: 'mono', id: 'mono' },
];

function fail(message) {
    throw new Error(`factory presets: ${message}`);
}

// Every section's switch (when it has one), then its controls: the page's control list.
function controlDefaults(document) {
    const defaults = new Map();
    for (const section of document.sections ?? fail('the document has no sections')) {
        for (const control of [...(section.switch ? [section.switch] : []), ...section.controls]) {
            defaults.set(control.id, control.default);
        }
    }
    return defaults;
}

function checkedPresets(document, defaults) {
    const presets = document.presets;
    if (!Array.isArray(presets) || presets.length === 0) fail('the document has no presets');
    const names = new Set();
    for (const preset of presets) {
        if (typeof preset.name !== 'string' || preset.name === '') fail('a preset without a name');
        if (names.has(preset.name)) fail(`two presets are named "${preset.name}"`);
        names.add(preset.name);
        if (typeof preset.values !== 'object' || preset.values === null) fail(`"${preset.name}" has no values`);
        for (const [id, value] of Object.entries(preset.values)) {
            if (!defaults.has(id)) fail(`"${preset.name}" names "${id}", which is no control`);
            if (typeof value !== 'number' || !Number.isFinite(value)) fail(`"${preset.name}": "${id}" is not a number`);
        }
    }
    return presets;
}

// The switch as the preset leaves it: its value there, else its default.
function switchedOn(preset, defaults, id) {
    return (preset.values[id] ?? defaults.get(id)) >= 0.5;
}

function featuresOf(preset, defaults) {
    const words = preset.name.split(' ');
    const kind = switchedOn(preset, defaults, 'arp_on')
        ? 'arp'
        : kKindsByWord.find((k) => k.words.some((word) => words.includes(word)))?.feature;
    const tags = kTagsBySwitch.filter((t) => switchedOn(preset, defaults, t.id)).map((t) => t.feature);
    return [kInstrument, ...(kind ? [kind] : []), ...tags];
}

// A C++ string literal; anything but printable ASCII as octal escapes, which never run into
// the characters after them.
function cppString(text) {
    let literal = '"';
    for (const byte of Buffer.from(text, 'utf8')) {
        const c = String.fromCharCode(byte);
        literal += byte >= 0x20 && byte < 0x7f && c !== '"' && c !== '\\' && c !== '?'
            ? c
            : `\\${byte.toString(8).padStart(3, '0')}`;
    }
    return literal + '"';
}

// Printable ASCII but the backslash, which would continue a line comment onto the next line.
function commentText(text) {
    return text.replace(/[^\x20-\x5b\x5d-\x7e]/g, '?');
}

// The shortest decimal that reads back as the same double.
function cppNumber(value) {
    const text = String(value);
    return /[.e]/.test(text) ? text : `${text}.0`;
}

function cppSource(presets, defaults) {
    const values = [];  // source lines, a comment before each preset's values
    const features = [];
    const entries = [];
    let valueCount = 0;
    let featureCount = 0;
    for (const preset of presets) {
        const named = Object.entries(preset.values);
        const kinds = featuresOf(preset, defaults);
        entries.push(`    {${cppString(preset.name)}, {kValues.data() + ${valueCount}, ${named.length}}, `
            + `{kFeatures.data() + ${featureCount}, ${kinds.length}}},`);
        values.push(`    // ${commentText(preset.name)}`, ...named.map(([id, value]) => `    {paramIndex(${cppString(id)}), ${cppNumber(value)}},`));
        features.push(`    ${kinds.map(cppString).join(', ')},`);
        valueCount += named.length;
        featureCount += kinds.length;
    }
    return [
        '// Generated by native/tools/factory-presets/generate.mjs from web/parameters.json at build',
        '// time. Do not edit.',
        '',
        '#include <array>',
        '',
        '#include "plugin/factory_presets.h"',
        '',
        'namespace korvane {',
        'namespace {',
        '',
        '// The controls each preset names, preset after preset, in the document\'s order.',
        `constexpr std::array<PresetValue, ${valueCount}> kValues = {{`,
        ...values,
        '}};',
        '',
        `constexpr std::array<const char*, ${featureCount}> kFeatures = {`,
        ...features,
        '};',
        '',
        `constexpr FactoryPreset kPresets[${presets.length}] = {`,
        ...entries,
        '};',
        '',
        '}  // namespace',
        '',
        'const std::span<const FactoryPreset> kFactoryPresets = kPresets;',
        '',
        '}  // namespace korvane',
        '',
    ].join('\n');
}

const [documentPath, outputPath] = process.argv.slice(2);
if (!documentPath || !outputPath) {
    console.error('usage: node generate.mjs <parameters.json> <output.cpp>');
    process.exit(2);
}
try {
    const document = JSON.parse(readFileSync(documentPath, 'utf8'));
    const defaults = controlDefaults(document);
    const source = cppSource(checkedPresets(document, defaults), defaults);
    // Written aside and renamed, so that an interrupted run never leaves half a table.
    writeFileSync(`${outputPath}.tmp`, source);
    renameSync(`${outputPath}.tmp`, outputPath);
} catch (error) {
    console.error(`${documentPath}: ${error.message}`);
    process.exit(1);
}
