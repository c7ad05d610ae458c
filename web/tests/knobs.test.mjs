// Knobs, switches, choice buttons and menus as a player uses them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { control, launchFaceplate, parseArc, positionFor, valueFor, withFaceplate } from "./support/faceplate.mjs";

let faceplate;
before(async () => {
  faceplate = await launchFaceplate();
});
after(() => faceplate.close());
const run = (options, body) => withFaceplate(() => faceplate, options, body);

const cutoff = control("cutoff");
const cutoffStart = positionFor(cutoff, 1800);

test("cutoff at its default sits at 0.6353 of the dial", run({}, async (fp) => {
  assert.ok(Math.abs(cutoffStart - 0.6353) < 5e-5);
  const arc = parseArc(await fp.page.locator('[data-mod-knob="cutoff"] .knob-arc').getAttribute("d"));
  assert.ok(Math.abs(arc.from) < 1e-3 && Math.abs(arc.to - cutoffStart) < 1e-3, JSON.stringify(arc));
  assert.equal(arc.radius, 36);
}));

// Each case: the knob's caption, what the player does, and the value the plug-in then gets.
const moves = [
  { name: "Cutoff", drag: [16], expect: valueFor(cutoff, cutoffStart + 0.1), about: 3277 },
  { name: "Cutoff", key: "ArrowUp", expect: valueFor(cutoff, cutoffStart + 0.02), about: 2029 },
  { name: "Cutoff", key: "ArrowLeft", expect: valueFor(cutoff, cutoffStart - 0.02) },
  { name: "Cutoff", key: "Shift+ArrowDown", expect: valueFor(cutoff, cutoffStart - 0.1) },
  { name: "Octaves", key: "ArrowUp", expect: 2 },
  { name: "Octaves", key: "ArrowRight", values: { arp_octaves: 4 }, expect: 4 },
  { name: "Sustain", key: "Shift+ArrowUp", expect: 0.8 },
  { name: "Noise", drag: [80, 80], expect: 1 },
  { name: "Env Dec", drag: [-40], values: { filter_decay: 0.005 }, expect: 0.005 },
  { name: "Cutoff", dblclick: true, values: { cutoff: 9000 }, expect: 1800 },
];
for (const move of moves) {
  const action = move.drag ? `drag ${move.drag.join("+")} px` : move.key ?? "double click";
  test(`${move.name}: ${action} sends ${move.about ?? move.expect}`, run({ values: move.values }, async (fp) => {
    const knob = fp.slider(move.name);
    if (move.drag) await fp.drag(knob, move.drag);
    else if (move.key) {
      await knob.focus();
      await fp.page.keyboard.press(move.key);
    } else await knob.dblclick();
    const sent = Object.values(await fp.sentValues());
    if (move.values && Object.values(move.values)[0] === move.expect) {
      assert.deepEqual(sent, [], "a knob at its stop sends nothing more");
    } else {
      assert.equal(sent.length, 1);
      assert.ok(Math.abs(sent[0] - move.expect) <= Math.abs(move.expect) * 1e-6, `${sent[0]} vs ${move.expect}`);
      if (move.about) assert.equal(Math.round(sent[0]), move.about);
    }
    assert.ok(Math.abs(Number(await knob.getAttribute("aria-valuenow")) - move.expect) <= Math.abs(move.expect) * 1e-6);
  }));
}

test("dragging past the right stop changes nothing more", run({}, async (fp) => {
  await fp.drag(fp.slider("Noise"), [100, 60, 40, 40]);
  const sets = (await fp.calls()).filter(([name]) => name === "kvnSet");
  assert.deepEqual(sets.map(([, , value]) => value), [0.625, 1]);
}));

test("a knob drag is one gesture with one value per movement", run({}, async (fp) => {
  await fp.drag(fp.slider("Cutoff"), [4, 4, 8]);
  const calls = await fp.calls();
  assert.deepEqual(calls.map(([name, id, arg]) => (name === "kvnSet" ? [name, id] : [name, id, arg])), [
    ["kvnGesture", "cutoff", true],
    ["kvnSet", "cutoff"], ["kvnSet", "cutoff"], ["kvnSet", "cutoff"],
    ["kvnGesture", "cutoff", false],
  ]);
  assert.equal(Math.round(calls[3][2]), Math.round(valueFor(cutoff, cutoffStart + 0.1)));
}));

// A press on a switch, a choice button or a menu is a gesture of its own.
const presses = [
  { what: "the Mono switch", locate: (p) => p.getByRole("switch", { name: "Mono" }), id: "mono", value: 1 },
  { what: "the lit Keys switch", locate: (p) => p.getByRole("switch", { name: "Keys" }), id: "sample_track", value: 0 },
  { what: "Even in Feel", locate: (p) => p.getByRole("radiogroup", { name: "Feel" }).getByRole("radio", { name: "Even" }), id: "arp_feel", value: 0 },
  { what: "Once in LFO 1 mode", locate: (p) => p.getByRole("radio", { name: "Once" }).first(), id: "lfo1_mode", value: 2 },
];
for (const press of presses) {
  test(`clicking ${press.what} sends gesture begin, value, gesture end`, run({}, async (fp) => {
    await press.locate(fp.page).click();
    assert.deepEqual(await fp.calls(), [
      ["kvnGesture", press.id, true], ["kvnSet", press.id, press.value], ["kvnGesture", press.id, false],
    ]);
  }));
}

test("a menu sets the chosen index and shows the rounded value", run({}, async (fp) => {
  const menu = fp.page.getByRole("combobox", { name: "Mode", exact: true });
  await menu.selectOption({ label: "Pedal" });
  assert.deepEqual(await fp.calls(), [["kvnGesture", "arp_mode", true], ["kvnSet", "arp_mode", 5], ["kvnGesture", "arp_mode", false]]);
  await fp.refresh({ arp_mode: 2.4 });
  assert.equal(await menu.inputValue(), "2");
  await fp.refresh({ arp_feel: 0.6 });
  assert.equal(await fp.page.getByRole("radio", { name: "Breathe" }).getAttribute("aria-checked"), "true");
}));

test("a switch press acts on mouse down, a keyboard press on the click", run({}, async (fp) => {
  const mono = fp.page.getByRole("switch", { name: "Mono" });
  const box = await mono.boundingBox();
  await fp.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await fp.page.mouse.down();
  assert.equal(await mono.getAttribute("aria-checked"), "true");
  await fp.page.mouse.up();
  assert.equal(await mono.getAttribute("aria-checked"), "true", "the click after the press is ignored");
  await mono.press("Space");
  assert.equal(await mono.getAttribute("aria-checked"), "false");
}));

// Formatting, as the slider value text shows it after a refresh.
const formats = [
  ["cutoff", 1800, "1.8 kHz"],
  ["cutoff", 999.6, "1000 Hz"],
  ["filter_decay", 0.25, "250 ms"],
  ["release", 1.5, "1.50 s"],
  ["sustain", 0.7, "70%"],
  ["resonance", 0.98, "98%"],
  ["arp_octaves", 2, "2"],
  ["delay_tone", 12000, "12.0 kHz"],
  ["lfo1_hz", 2, "2.00 Hz"],
  ["lfo1_hz", 12.5, "12.5 Hz"],
  ["macro2", 0.5, "50%"],
];
test("values are formatted by unit and range, and a refresh sends nothing back", run({}, async (fp) => {
  for (const [id, value, text] of formats) {
    await fp.refresh({ [id]: value });
    assert.equal(await fp.knob(id).getAttribute("aria-valuetext"), text, `${id} ${value}`);
  }
  assert.deepEqual(await fp.calls(), []);
}));

test("the caption shows the value while hovered, and the readout follows a drag", run({}, async (fp) => {
  const caption = fp.page.locator('[data-mod-knob="cutoff"] .knob-caption');
  const readout = fp.page.locator(".readout");
  assert.equal(await caption.textContent(), "Cutoff");
  await fp.slider("Cutoff").hover();
  assert.equal(await caption.textContent(), "1.8 kHz");
  assert.ok(await readout.isHidden());

  const { x, y } = await fp.centre(fp.slider("Cutoff"));
  await fp.page.mouse.down();
  await fp.page.mouse.move(x, y - 16);
  assert.equal(await readout.textContent(), "CUTOFF 3.3 kHz");
  await fp.page.waitForTimeout(1300);
  assert.ok(await readout.isVisible(), "held while dragging");
  await fp.page.mouse.up();
  await fp.page.mouse.move(0, 0);
  assert.equal(await caption.textContent(), "Cutoff");
  assert.ok(await readout.isVisible());
  await readout.waitFor({ state: "hidden", timeout: 3000 });
}));

test("keyboard mode holds the readout until the knob loses the focus", run({}, async (fp) => {
  const readout = fp.page.locator(".readout");
  await fp.slider("Sustain").focus();
  await fp.page.keyboard.press("ArrowDown");
  assert.equal(await readout.textContent(), "SUSTAIN 68%");
  await fp.page.waitForTimeout(1300);
  assert.ok(await readout.isVisible());
  await fp.slider("Sustain").blur();
  await readout.waitFor({ state: "hidden", timeout: 3000 });
}));
