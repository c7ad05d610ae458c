// The modulation band: grips dropped on knobs, target lists, rings and LFO panels.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { control, launchFaceplate, parseArc, positionFor, valueFor, withFaceplate } from "./support/faceplate.mjs";

let faceplate;
before(async () => {
  faceplate = await launchFaceplate();
});
after(() => faceplate.close());
const run = (options, body) => withFaceplate(() => faceplate, options, body);

const grip = (fp, source) => fp.page.getByTitle(`Drag onto a knob to modulate it with ${source}`, { exact: true });
const list = (fp, source) => fp.page.getByRole("group", { name: `${source} targets`, exact: true });
const rowNames = (fp, source) => list(fp, source).locator(".target-name").allTextContents();
const rings = (fp, id) => fp.page.locator(`[data-mod-knob="${id}"] .ring`).evaluateAll((paths) =>
  paths.map((path) => ({ d: path.getAttribute("d"), stroke: path.getAttribute("stroke") })));
const description = (fp, id) => fp.page.locator(`[data-mod-knob="${id}"]`).getAttribute("title");

// Drags a source's grip onto a knob; `during` looks at the page while the grip is held there.
async function dropOn(fp, source, knobId, during) {
  const from = await fp.centre(grip(fp, source));
  const to = await fp.centre(fp.knob(knobId));
  await fp.page.mouse.move(from.x, from.y);
  await fp.page.mouse.down();
  await fp.page.mouse.move(to.x, to.y, { steps: 4 });
  if (during) await during();
  await fp.page.mouse.up();
}

const attributeOf = (fp, selector, name) => fp.page.locator(selector).first().getAttribute(name);

test("LFO 1 dropped on Attack changes nothing; on Cutoff it gets depth 0.3 and opens its list", run({}, async (fp) => {
  await dropOn(fp, "LFO 1", "attack", async () => {
    assert.equal(await attributeOf(fp, ".face", "data-mod-drag"), "lfo");
    assert.equal(await fp.page.locator(".drag-tag").textContent(), "LFO 1");
    assert.equal(await attributeOf(fp, '[data-mod-knob="attack"]', "data-mod-lfo"), null);
    assert.equal(await attributeOf(fp, '[data-mod-knob="cutoff"]', "data-mod-lfo"), "");
  });
  assert.deepEqual(await fp.calls(), []);
  assert.equal(await fp.page.locator(".drag-tag").count(), 0);
  assert.equal(await attributeOf(fp, ".face", "data-mod-drag"), null);
  assert.ok(await list(fp, "LFO 1").isHidden());

  await dropOn(fp, "LFO 1", "cutoff");
  assert.deepEqual(await fp.calls(), [["kvnGesture", "lfo1_s1_amt", true], ["kvnSet", "lfo1_s1_amt", 0.3], ["kvnGesture", "lfo1_s1_amt", false]]);
  assert.ok(await list(fp, "LFO 1").isVisible());
  assert.deepEqual(await rowNames(fp, "LFO 1"), ["Cutoff"]);
}));

test("a drop fills the first free slot with depth 0.3", run({}, async (fp) => {
  await dropOn(fp, "LFO 2", "width");
  assert.deepEqual(await fp.calls(), [
    ["kvnGesture", "lfo2_s2_to", true], ["kvnSet", "lfo2_s2_to", 5], ["kvnGesture", "lfo2_s2_to", false],
    ["kvnGesture", "lfo2_s2_amt", true], ["kvnSet", "lfo2_s2_amt", 0.3], ["kvnGesture", "lfo2_s2_amt", false],
  ]);
  assert.deepEqual(await rowNames(fp, "LFO 2"), ["Pitch", "Width"]);
  assert.equal(await list(fp, "LFO 2").getByRole("slider", { name: "LFO 2 depth on Width" }).getAttribute("aria-valuetext"), "+30%");
  assert.equal(await fp.page.getByRole("button", { name: "LFO 2 targets, 2 assigned" }).textContent(), "Targets 2");
}));

test("Macro 1 dropped again on Cutoff only opens its list; a zero depth comes back as 0.3", run({}, async (fp) => {
  await dropOn(fp, "Tone", "cutoff");
  assert.deepEqual(await fp.calls(), []);
  assert.deepEqual(await rowNames(fp, "Tone"), ["Cutoff", "Reso"]);
  assert.deepEqual(await list(fp, "Tone").locator(".amount").allTextContents(), ["+30%", "+15%"]);

  const depth = list(fp, "Tone").getByRole("slider", { name: "Tone depth on Cutoff" });
  await depth.dblclick();
  assert.deepEqual((await fp.sentValues()), { m1_s1_amt: 0 });
  assert.equal(await depth.getAttribute("aria-valuetext"), "0%");
  await fp.clearCalls();
  await dropOn(fp, "Tone", "cutoff");
  assert.deepEqual(await fp.sentValues(), { m1_s1_amt: 0.3 });
}));

test("a slider drag is one gesture on the depth", run({}, async (fp) => {
  await fp.page.getByRole("button", { name: "Tone targets, 2 assigned" }).click();
  const depth = list(fp, "Tone").getByRole("slider", { name: "Tone depth on Reso" });
  const box = await depth.boundingBox();
  await fp.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await fp.page.mouse.down();
  await fp.page.mouse.move(box.x + box.width * 0.8, box.y + box.height / 2, { steps: 3 });
  await fp.page.mouse.up();
  const calls = await fp.calls();
  assert.deepEqual(calls[0], ["kvnGesture", "m1_s2_amt", true]);
  assert.deepEqual(calls.at(-1), ["kvnGesture", "m1_s2_amt", false]);
  assert.ok(calls.length > 3 && calls.slice(1, -1).every(([name, id]) => name === "kvnSet" && id === "m1_s2_amt"));
  assert.equal(await list(fp, "Tone").locator(".amount").nth(1).textContent(), `+${Math.round(calls.at(-2)[2] * 100)}%`);
}));

test("a depth slider held while a refresh rebuilds its list still ends its gesture", run({}, async (fp) => {
  await fp.page.getByRole("button", { name: "Tone targets, 2 assigned" }).click();
  const depth = list(fp, "Tone").getByRole("slider", { name: "Tone depth on Reso" });
  const box = await depth.boundingBox();
  const y = box.y + box.height / 2;
  await fp.page.mouse.move(box.x + box.width / 2, y);
  await fp.page.mouse.down();
  await fp.page.mouse.move(box.x + box.width * 0.7, y, { steps: 2 });
  // The host connects a third target: the list is built anew under the pointer.
  await fp.refresh({ m1_s3_to: 19, m1_s3_amt: 0.2 });
  await fp.page.mouse.move(box.x + box.width * 0.9, y, { steps: 2 });
  await fp.page.mouse.up();
  const calls = await fp.calls();
  assert.deepEqual(calls[0], ["kvnGesture", "m1_s2_amt", true]);
  assert.deepEqual(calls.at(-1), ["kvnGesture", "m1_s2_amt", false]);
  assert.ok(calls.slice(1, -1).every(([name, id]) => name === "kvnSet" && id === "m1_s2_amt"));

  // No gesture is left open: a later change is a whole gesture of its own.
  await fp.clearCalls();
  await depth.focus();
  await fp.page.keyboard.press("ArrowRight");
  const later = await fp.calls();
  assert.deepEqual(later.map(([name, id, flag]) => [name, id, name === "kvnGesture" ? flag : undefined]),
    [["kvnGesture", "m1_s2_amt", true], ["kvnSet", "m1_s2_amt", undefined], ["kvnGesture", "m1_s2_amt", false]]);
}));

test("with every slot used, a drop shows the status and the add menu says so", run({ values: { m1_s3_to: 19, m1_s3_amt: 0.2, m1_s4_to: 20, m1_s4_amt: -0.2 } }, async (fp) => {
  const status = fp.page.locator(".mod-status");
  assert.ok(await status.isHidden());
  await dropOn(fp, "Tone", "attack");
  assert.equal(await status.textContent(), "Tone has no free slot. Remove a target first.");
  assert.deepEqual(await fp.calls(), []);
  await fp.page.getByRole("button", { name: "Tone targets, 4 assigned" }).click();
  const add = fp.page.getByRole("combobox", { name: "Add a target to Tone" });
  assert.ok(await add.isDisabled());
  assert.equal(await add.locator("option").first().textContent(), "All 4 slots used");

  // A remove pressed from the keyboard rebuilds the list and leaves the focus on its add menu.
  await list(fp, "Tone").getByRole("button", { name: "Remove Drive from Tone" }).focus();
  await fp.page.keyboard.press("Enter");
  assert.ok(await status.isHidden());
  assert.ok(await add.evaluate((menu) => menu.getRootNode().activeElement === menu));
  assert.deepEqual(await fp.calls(), [
    ["kvnGesture", "m1_s3_to", true], ["kvnSet", "m1_s3_to", 0], ["kvnGesture", "m1_s3_to", false],
    ["kvnGesture", "m1_s3_amt", true], ["kvnSet", "m1_s3_amt", 0], ["kvnGesture", "m1_s3_amt", false],
  ]);
  assert.deepEqual(await rowNames(fp, "Tone"), ["Cutoff", "Reso", "Chorus"]);
  assert.equal(await add.locator("option").first().textContent(), "Add target...");
}));

test("the add menus group macro targets by panel and list LFO targets plainly", run({}, async (fp) => {
  await fp.page.getByRole("button", { name: "Tone targets, 2 assigned" }).click();
  const add = fp.page.getByRole("combobox", { name: "Add a target to Tone" });
  const groups = await add.evaluate((menu) => [...menu.children].map((child) =>
    child.tagName === "OPTGROUP" ? [child.label, [...child.children].map((o) => o.text)] : child.text));
  assert.deepEqual(groups, [
    "Add target...",
    ["Oscillators", ["Supersaw", "Detune", "Width", "Pulse", "Sub", "Noise", "Hoover"]],
    ["Sample", ["Level"]],
    ["Filter", ["Env Amt", "Env Decay", "Key Track"]],
    ["Amp", ["Attack", "Decay", "Sustain", "Release", "Glide"]],
    ["Drive & Chorus", ["Drive", "Chorus"]],
    ["Delay", ["Delay", "Repeats", "Tone"]],
    ["Reverb", ["Reverb", "Size", "Damp"]],
    ["Arp", ["Gate"]],
    ["LFOs", ["LFO 1 Speed", "LFO 2 Speed", "LFO 1 Depth 1", "LFO 1 Depth 2", "LFO 1 Depth 3", "LFO 1 Depth 4",
      "LFO 2 Depth 1", "LFO 2 Depth 2", "LFO 2 Depth 3", "LFO 2 Depth 4"]],
  ]);
  assert.equal(await list(fp, "Tone").locator(".target-name").first().getAttribute("title"), "Filter: Cutoff");

  // An LFO speed target rings the speed knob; a depth target has no knob to ring.
  await add.selectOption({ label: "LFO 1 Speed" });
  await fp.page.getByRole("combobox", { name: "Add a target to Tone" }).selectOption({ label: "LFO 2 Depth 1" });
  assert.deepEqual(await fp.sentValues(), { m1_s3_to: 28, m1_s3_amt: 0.3, m1_s4_to: 34, m1_s4_amt: 0.3 });
  assert.equal((await rings(fp, "lfo1_hz")).length, 1);
  assert.deepEqual(await rowNames(fp, "Tone"), ["Cutoff", "Reso", "LFO 1 Speed", "LFO 2 Depth 1"]);

  await fp.page.getByRole("button", { name: "LFO 1 targets, 1 assigned" }).click();
  const lfoAdd = fp.page.getByRole("combobox", { name: "Add a target to LFO 1" });
  const entries = await lfoAdd.evaluate((menu) => [...menu.children].map((child) => `${child.tagName}:${child.text}`));
  assert.deepEqual(entries, ["Add target...", "Pitch", "Resonance", "Detune", "Width", "Supersaw", "Pulse", "Sub",
    "Noise", "Sample", "Hoover", "Volume", "Pan"].map((text) => `OPTION:${text}`));
  await lfoAdd.selectOption({ label: "Pan" });
  assert.deepEqual(await rowNames(fp, "LFO 1"), ["Cutoff", "Pan"]);
  const ringed = await fp.page.locator("[data-mod-knob]").evaluateAll((knobs) =>
    knobs.filter((knob) => knob.querySelector(".ring")).map((knob) => knob.dataset.modKnob));
  assert.deepEqual(ringed, ["detune", "drive", "chorus", "cutoff", "resonance", "delay_mix", "reverb_mix", "lfo1_hz"]);
}));

const cutoff = control("cutoff");
// Coordinates are written with two decimals.
const close = (a, b, what) => assert.ok(Math.abs(a - b) < 5e-3, `${what}: ${a} vs ${b}`);

// Ring cases: the values set, the knob, and the ring expected there (positions 0 to 1).
const ringCases = [
  {
    what: "LFO 1 at depth 1 on the cutoff spans five octaves either way",
    values: { lfo1_s1_amt: 1, m1_s1_amt: 0 },
    knob: "cutoff",
    expect: [{ radius: 41.5, stroke: "#fff6e6", from: positionFor(cutoff, 1800) - 5 / Math.log2(400), to: 1 }],
  },
  {
    what: "a macro ring of depth -0.25 at position 0.1 runs from 0 to 0.1",
    values: { cutoff: valueFor(cutoff, 0.1), m1_s1_amt: -0.25 },
    knob: "cutoff",
    expect: [{ radius: 48, stroke: "#4d86ff", from: 0, to: 0.1 }],
  },
  {
    what: "a ring shorter than 0.02 is widened about its middle",
    values: { width: 0.5, lfo2_s1_to: 5, lfo2_s1_amt: 0.004 },
    knob: "width",
    expect: [{ radius: 44.75, stroke: "#7fd8ff", from: 0.49, to: 0.51 }],
  },
  {
    what: "a widened ring at the right stop keeps its start at 0.98",
    values: { hoover: 1, m1_s3_to: 7, m1_s3_amt: 0.3 },
    knob: "hoover",
    expect: [{ radius: 48, stroke: "#4d86ff", from: 0.98, to: 1 }],
  },
  {
    what: "rings come in source order, one per slot",
    values: { lfo1_s1_amt: -0.2, lfo2_s1_to: 2, lfo2_s1_amt: 0.5, m2_s3_to: 9, m2_s3_amt: 0.1 },
    knob: "cutoff",
    expect: [
      { radius: 48, stroke: "#4d86ff", from: positionFor(cutoff, 1800), to: positionFor(cutoff, 1800) + 0.3 },
      { radius: 48, stroke: "#4d86ff", from: positionFor(cutoff, 1800), to: positionFor(cutoff, 1800) + 0.1 },
      { radius: 41.5, stroke: "#fff6e6", from: positionFor(cutoff, 1800) - 1 / Math.log2(400), to: positionFor(cutoff, 1800) + 1 / Math.log2(400) },
      { radius: 44.75, stroke: "#7fd8ff", from: positionFor(cutoff, 1800) - 2.5 / Math.log2(400), to: positionFor(cutoff, 1800) + 2.5 / Math.log2(400) },
    ],
  },
];
for (const ringCase of ringCases) {
  test(ringCase.what, run({ values: ringCase.values }, async (fp) => {
    const drawn = await rings(fp, ringCase.knob);
    assert.equal(drawn.length, ringCase.expect.length);
    drawn.forEach((ring, index) => {
      const arc = parseArc(ring.d);
      const expected = ringCase.expect[index];
      assert.equal(arc.radius, expected.radius);
      assert.equal(ring.stroke, expected.stroke);
      close(arc.from, expected.from, "start");
      close(arc.to, expected.to, "end");
    });
  }));
}

test("knob descriptions name the sources with rings there", run({}, async (fp) => {
  assert.equal(await description(fp, "cutoff"), "Modulated by Tone");
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-description"), "Modulated by Tone");
  assert.equal(await description(fp, "detune"), "Modulated by Grit");
  assert.equal(await description(fp, "attack"), null);
  await fp.refresh({ lfo1_s1_amt: 0.5 });
  assert.equal(await description(fp, "cutoff"), "Modulated by Tone and LFO 1");
  await fp.refresh({ lfo2_s2_to: 2, lfo2_s2_amt: -0.1, m2_s3_to: 9, m2_s3_amt: 0.2 });
  assert.equal(await description(fp, "cutoff"), "Modulated by Tone, Grit, LFO 1 and LFO 2");

  await fp.page.getByRole("button", { name: "Grit targets, 3 assigned" }).click();
  await list(fp, "Grit").getByRole("button", { name: "Remove Cutoff from Grit" }).click();
  assert.equal(await description(fp, "cutoff"), "Modulated by Tone, LFO 1 and LFO 2");
  await fp.page.getByRole("button", { name: "Tone targets, 2 assigned" }).click();
  assert.ok(await list(fp, "Grit").isHidden(), "one macro list open at a time");
  await list(fp, "Tone").getByRole("button", { name: "Remove Cutoff from Tone" }).click();
  await fp.refresh({ lfo1_s1_amt: 0, lfo2_s2_to: 0 });
  assert.equal(await description(fp, "cutoff"), null);
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-description"), null);
  assert.deepEqual(await rings(fp, "cutoff"), []);
}));

test("a preset's macro names rename the macros everywhere while it is current", run({}, async (fp) => {
  await fp.page.getByRole("combobox", { name: "Preset" }).selectOption({ label: "Wobble Bass" });
  const macroNames = () => Promise.all([1, 2, 3, 4].map((k) => fp.knob(`macro${k}`).getAttribute("aria-label")));
  assert.deepEqual(await macroNames(), ["Tone", "Grit", "Space", "Wobble"]);
  assert.equal(await fp.page.locator('[data-mod-knob="macro4"] .knob-caption').textContent(), "Wobble");
  await fp.page.getByRole("button", { name: "Wobble targets, 1 assigned" }).click();
  assert.deepEqual(await rowNames(fp, "Wobble"), ["LFO 1 Depth 1"]);
  assert.equal(await grip(fp, "Wobble").count(), 1);
  await dropOn(fp, "Wobble", "sub", async () => {
    assert.equal(await fp.page.locator(".drag-tag").textContent(), "Wobble");
  });
  assert.equal(await description(fp, "sub"), "Modulated by Wobble");
  assert.ok(await list(fp, "Wobble").getByRole("slider", { name: "Wobble depth on Sub" }).isVisible());

  // A refresh that drops the preset brings the document's names back.
  await fp.refresh({}, { preset: "", edited: false });
  assert.deepEqual(await macroNames(), ["Tone", "Grit", "Space", "Motion"]);
  assert.equal(await description(fp, "sub"), "Modulated by Motion");
  assert.ok(await list(fp, "Motion").isVisible());
}));

// Scope: rate, speed and mode, and the caption and cycles shown.
const scopes = [
  { rate: 8, mode: 0, caption: "1 beat", cycles: 4 },
  { rate: 0, mode: 0, caption: "1 bar", cycles: 0.25 },
  { rate: 11, hz: 2, mode: 0, caption: "1 bar", cycles: 4 },
  { rate: 11, hz: 20, mode: 0, caption: "1 beat", cycles: 10 },
  { rate: 9, mode: 0, caption: "1 beat", cycles: 6 },
  { rate: 3, mode: 2, caption: "1 bar", cycles: 2, once: true },
  { rate: 7, mode: 1, caption: "1 beat", cycles: 3 },
];
test("the scope shows one bar, or one beat past eight cycles a bar", run({}, async (fp) => {
  const scope = fp.page.locator(".scope").first();
  const speed = fp.page.locator(".lfo-speed").first();
  for (const s of scopes) {
    await fp.refresh({ lfo1_rate: s.rate, lfo1_hz: s.hz ?? 2, lfo1_mode: s.mode });
    const label = `rate ${s.rate}`;
    assert.equal(await scope.locator(".scope-caption").textContent(), s.caption, label);
    const points = (await scope.locator(".scope-wave").getAttribute("d")).match(/-?[\d.]+,-?[\d.]+/g)
      .map((pair) => pair.split(",").map(Number));
    // A sine cycle is six points, ending at 40 units of 160 / cycles.
    const drawnCycles = s.once ? 1 : Math.ceil(s.cycles);
    assert.equal(points.length, 6 * drawnCycles + (s.once ? 1 : 0), label);
    close(points[5][0], 160 / s.cycles, label);
    if (s.once) assert.deepEqual(points.at(-1), [160, 8]);
    assert.equal(await speed.isVisible(), s.rate === 11, label);
  }
}));

test("the LFO controls set their shape, mode and rate", run({}, async (fp) => {
  await fp.page.getByRole("combobox", { name: "LFO 2 shape" }).selectOption({ label: "Pump" });
  await fp.page.getByRole("radiogroup", { name: "LFO 2 mode" }).getByRole("radio", { name: "Free" }).click();
  await fp.page.getByRole("combobox", { name: "LFO 2 rate" }).selectOption({ label: "Free" });
  assert.deepEqual(await fp.sentValues(), { lfo2_shape: 6, lfo2_mode: 1, lfo2_rate: 11 });
  const picture = fp.page.locator(".shape-line").nth(1);
  assert.equal(await picture.getAttribute("d"), "M0,1 L1,15 C5,5 12,1.5 20,1 L21,15 C25,5 32,1.5 40,1");
  assert.equal(await fp.page.locator(".lfo-speed").nth(1).getByRole("slider", { name: "Hz" }).getAttribute("aria-valuetext"), "2.00 Hz");
}));
