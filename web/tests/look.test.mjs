// The faceplate's look and accessible names, and the two screenshots written into the build
// folder for a person to compare with the design.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchFaceplate, withFaceplate } from "./support/faceplate.mjs";
import { buildDir } from "./support/server.mjs";

let faceplate;
before(async () => {
  faceplate = await launchFaceplate();
  await mkdir(join(buildDir, "screenshots"), { recursive: true });
});
after(() => faceplate.close());
const run = (options, body) => withFaceplate(() => faceplate, options, body);

test("screenshot of the default faceplate", run({}, async (fp) => {
  const face = await fp.page.locator(".face").boundingBox();
  assert.ok(face.y + face.height <= 760, "the whole faceplate fits a 1000 x 760 window");
  await fp.page.screenshot({ path: join(buildDir, "screenshots", "faceplate-default.png") });
}));

test("screenshot of Wobble Bass with Macro 4's list open", run({}, async (fp) => {
  await fp.page.getByRole("combobox", { name: "Preset" }).selectOption({ label: "Wobble Bass" });
  await fp.page.getByRole("button", { name: "Wobble targets, 1 assigned" }).click();
  await fp.page.mouse.move(0, 0);
  await fp.page.screenshot({ path: join(buildDir, "screenshots", "faceplate-wobble-bass.png") });
}));

// Role, accessible name, and how many elements carry it.
const names = [
  ["slider", "Cutoff"], ["slider", "Env Dec"], ["slider", "Key Trk"], ["slider", "Mix", 2], ["slider", "Tone", 2],
  ["switch", "Keys"], ["switch", "Acid"], ["switch", "Mono"], ["switch", "Arp"],
  ["radiogroup", "Feel"], ["radiogroup", "Rate"], ["radio", "Breathe"], ["combobox", "Mode"], ["combobox", "Sample"],
  ["combobox", "Time"], ["combobox", "Preset"], ["button", "Previous preset"], ["button", "Next preset"],
  ["group", "Keys"], ["button", "Play C3"], ["button", "Play C#3"], ["button", "Play C7"],
  ["combobox", "LFO 1 shape"], ["radiogroup", "LFO 2 mode"], ["combobox", "LFO 1 rate"],
  ["button", "Tone targets, 2 assigned"], ["button", "LFO 1 targets, 1 assigned"],
];
test("controls carry their accessible names", run({}, async (fp) => {
  for (const [role, name, count = 1] of names) {
    assert.equal(await fp.page.getByRole(role, { name, exact: true }).count(), count, `${role} "${name}"`);
  }
  const cutoff = fp.slider("Cutoff");
  assert.deepEqual(await cutoff.evaluate((cap) => ["aria-valuemin", "aria-valuemax", "aria-valuenow", "aria-valuetext"]
    .map((name) => cap.getAttribute(name))), ["40", "16000", "1800", "1.8 kHz"]);
  assert.equal(await fp.page.getByRole("button", { name: "Tone targets, 2 assigned" }).getAttribute("title"), "Tone targets");
}));

// Selector, CSS property, expected computed value.
const looks = [
  [".face", "max-width", "980px"], [".face", "padding-left", "14px"], [".face", "padding-right", "14px"],
  [".face", "border-top-left-radius", "10px"], [".face", "font-family", "VT323, monospace"],
  [".face", "color", "rgb(13, 47, 134)"],
  [".badge", "font-family", "Orbitron, sans-serif"], [".badge", "font-weight", "900"], [".badge", "font-style", "italic"],
  [".badge", "font-size", "19px"], [".header", "border-bottom-color", "rgb(13, 47, 134)"],
  [".panel-title", "font-family", '"Press Start 2P", monospace'], [".panel-title", "color", "rgb(242, 160, 78)"],
  [".readout", "font-size", "21px"],
  [".knob:not(.big)", "width", "58px"], [".knob:not(.big) .knob-cap", "width", "40px"],
  [".knob.big", "width", "72px"], [".knob.big .knob-cap", "width", "54px"],
  [".knob-track", "stroke", "rgb(26, 27, 31)"], [".knob-arc", "stroke", "rgb(229, 124, 26)"], [".knob-arc", "stroke-width", "3.5px"],
  [".switch-light", "width", "12px"], [".switch-light", "height", "12px"],
  ['.switch[aria-checked="true"] .switch-light', "background-color", "rgb(111, 184, 255)"],
  ['.choice-buttons [aria-checked="true"]', "color", "rgb(42, 20, 0)"],
  [".band", "row-gap", "5px"], [".band", "column-gap", "5px"], [".keys", "height", "104px"],
  [".screen-grid", "stroke", "rgb(31, 63, 143)"], [".screen-line", "stroke", "rgb(159, 212, 255)"],
  [".screen-line", "stroke-width", "2px"], [".shape-box", "width", "46px"], [".grip", "width", "18px"],
  [".ring", "stroke-width", "3px"], [".ring", "stroke-linecap", "round"],
  [".targets-button", "font-family", "VT323, monospace"], [".targets-button", "font-size", "16px"],
  [".remove", "font-family", "VT323, monospace"], [".remove", "font-size", "16px"],
];
test("the look follows the faceplate's design", run({}, async (fp) => {
  for (const [selector, property, value] of looks) {
    const actual = await fp.page.locator(selector).first().evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
    assert.equal(actual, value, `${selector} ${property}`);
  }
  const colours = await fp.page.locator(".face").evaluate((face) => Object.fromEntries(["orange", "orange-deep", "orange-light",
    "blue", "blue-bright", "cream", "lcd", "ink", "panel-ink", "panel-dim", "panel-well", "panel-edge", "mod-lfo1", "mod-lfo2", "mod-macro"]
    .map((name) => [name, getComputedStyle(face).getPropertyValue(`--${name}`).trim()])));
  assert.deepEqual(colours, {
    "orange": "#e57c1a", "orange-deep": "#c96206", "orange-light": "#f2a04e", "blue": "#0d2f86", "blue-bright": "#1f5fe0",
    "cream": "#ffe6c4", "lcd": "#071a4a", "ink": "#9fd4ff", "panel-ink": "#c9ccd3", "panel-dim": "#8d919b",
    "panel-well": "#24262b", "panel-edge": "#15161a", "mod-lfo1": "#fff6e6", "mod-lfo2": "#7fd8ff", "mod-macro": "#4d86ff",
  });
  const fonts = await fp.page.evaluate(() => ["900 italic 19px Orbitron", "8px 'Press Start 2P'", "16px VT323"]
    .map((font) => document.fonts.check(font) && [...document.fonts].some((face) => face.status === "loaded" && font.includes(face.family.replace(/"/g, "")))));
  assert.deepEqual(fonts, [true, true, true]);
}));

test("the screens draw the filter response and the envelope", run({ values: { cutoff: 1000, resonance: 0 } }, async (fp) => {
  const points = async (kind) => (await fp.page.locator(`.screen-${kind} .screen-line`).getAttribute("d"))
    .match(/-?[\d.]+,-?[\d.]+/g).map((pair) => pair.split(",").map(Number));
  const filter = await points("filter");
  assert.equal(filter.length, 457);
  // At 20 Hz the response is flat (0 dB); at the cutoff, with q = 0.7, about -3.1 dB.
  const yAt = (db) => ((18 - db) / 54) * 62 + 3;
  assert.ok(Math.abs(filter[0][1] - yAt(0)) < 0.06);
  const atCutoff = Math.round((456 * Math.log10(1000 / 20)) / 3);
  const r = (20 * 1000 ** (atCutoff / 456)) / 1000;
  const db = 20 * Math.log10(1 / Math.sqrt((1 - r * r) ** 2 + (r / 0.7) ** 2));
  assert.ok(Math.abs(filter[atCutoff][1] - yAt(db)) < 0.06);
  assert.equal(filter[456][1], yAt(-36));
  const area = await fp.page.locator(".screen-filter .screen-area").getAttribute("d");
  assert.ok(area.endsWith("L456.0,68.0 L0.0,68.0 Z"));

  // Defaults: attack 5 ms, decay 300 ms, sustain 70 %, release 300 ms.
  const a = Math.sqrt(0.005 / 4), d = Math.sqrt(0.3 / 4), r2 = Math.sqrt(0.3 / 6);
  const scale = 448 / (a + d + 0.35 + r2);
  const s = 64 - 0.7 * 58;
  const expected = [[4, 64], [4 + a * scale, 6], [4 + (a + d) * scale, s], [4 + (a + d + 0.35) * scale, s], [452, 64]];
  (await points("envelope")).forEach(([x, y], index) => {
    assert.ok(Math.abs(x - expected[index][0]) < 0.06 && Math.abs(y - expected[index][1]) < 0.06, `point ${index}`);
  });
  await fp.page.getByRole("switch", { name: "Acid" }).click();
  assert.equal((await points("filter"))[456][1], yAt(-36));
  assert.ok(Math.abs((await points("filter"))[atCutoff][1] - yAt(2 * db)) < 0.06, "the acid filter is drawn twice as steep");
}));
