// Presets, the edited mark, refreshes from the plug-in and failed reads.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { controls, launchFaceplate, panel, withFaceplate } from "./support/faceplate.mjs";

let faceplate;
before(async () => {
  faceplate = await launchFaceplate();
});
after(() => faceplate.close());
const run = (options, body) => withFaceplate(() => faceplate, options, body);

const presetMenu = (fp) => fp.page.getByRole("combobox", { name: "Preset" });
const shownPreset = (fp) => presetMenu(fp).evaluate((menu) => ({
  index: menu.selectedIndex,
  text: menu.selectedIndex >= 0 ? menu.options[menu.selectedIndex].text : null,
  placeholder: menu.options[0].text,
}));

// What choosing a preset must send: its state, then every control, each as its own gesture.
function expectedCalls(name) {
  const preset = panel.presets.find((p) => p.name === name);
  const calls = [["kvnPreset", name, false]];
  for (const c of controls) {
    const value = c.id in preset.values ? preset.values[c.id] : c.default;
    calls.push(["kvnGesture", c.id, true], ["kvnSet", c.id, value], ["kvnGesture", c.id, false]);
  }
  return calls;
}

const steps = [
  { from: "", button: "Previous preset", chooses: "Sweep Pad" },
  { from: "", button: "Next preset", chooses: "Init" },
  { from: "Sweep Pad", button: "Next preset", chooses: "Init" },
  { from: "Init", button: "Previous preset", chooses: "Sweep Pad" },
  { from: "Hoover", button: "Next preset", chooses: "Acid Line" },
  { from: "Hoover", button: "Previous preset", chooses: "Rave Stab" },
  { from: "Somewhere Else", button: "Next preset", chooses: "Init" },
  { from: "Deep Pedal Arp", button: "Next preset", chooses: "Wobble Bass" },
];
for (const step of steps) {
  test(`${step.button} from ${step.from || "no preset"} chooses ${step.chooses}`, run({ preset: step.from }, async (fp) => {
    await fp.page.getByRole("button", { name: step.button }).click();
    assert.deepEqual(await fp.calls(), expectedCalls(step.chooses));
    assert.equal((await shownPreset(fp)).text, step.chooses);
  }));
}

test("choosing Acid Line, then turning a knob, marks it edited before the first new value", run({}, async (fp) => {
  assert.deepEqual(await shownPreset(fp), { index: 0, text: "Choose a sound...", placeholder: "Choose a sound..." });
  await presetMenu(fp).selectOption({ label: "Acid Line" });
  assert.deepEqual(await fp.calls(), expectedCalls("Acid Line"));
  await fp.clearCalls();

  await fp.drag(fp.slider("Reso"), [8, 8]);
  const names = (await fp.calls()).map(([name, id, arg]) => [name, id, ...(name === "kvnSet" ? [] : [arg])]);
  assert.deepEqual(names, [
    ["kvnGesture", "resonance", true], ["kvnPreset", "Acid Line", true],
    ["kvnSet", "resonance"], ["kvnSet", "resonance"], ["kvnGesture", "resonance", false],
  ]);
  assert.deepEqual(await shownPreset(fp), { index: 0, text: "Acid Line (edited)", placeholder: "Acid Line (edited)" });

  await fp.clearCalls();
  await fp.page.getByRole("switch", { name: "Mono" }).click();
  assert.ok((await fp.calls()).every(([name]) => name !== "kvnPreset"), "only the first change reports the edit");
}));

test("choosing Init restores every default and clears the edited mark", run({ preset: "Hoover", edited: true, values: { cutoff: 300, arp_on: 1 } }, async (fp) => {
  assert.equal((await shownPreset(fp)).text, "Hoover (edited)");
  await presetMenu(fp).selectOption({ label: "Init" });
  assert.deepEqual(await fp.calls(), expectedCalls("Init"));
  assert.equal((await shownPreset(fp)).text, "Init");
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-valuenow"), "1800");
}));

test("a refresh updates controls and the preset state without calling back", run({ preset: "Rave Stab" }, async (fp) => {
  assert.equal((await shownPreset(fp)).text, "Rave Stab");
  await fp.refresh({ cutoff: 440, bogus: 3, "": 1 }, { preset: "Rave Stab", edited: true });
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-valuenow"), "440");
  assert.deepEqual(await shownPreset(fp), { index: 0, text: "Rave Stab (edited)", placeholder: "Rave Stab (edited)" });

  // Without preset state the preset and mark stay as they are.
  await fp.page.evaluate(() => document.querySelector(".korvane-gui").setValues({ sustain: 0.25 }));
  assert.equal(await fp.slider("Sustain").getAttribute("aria-valuetext"), "25%");
  assert.equal((await shownPreset(fp)).text, "Rave Stab (edited)");

  await fp.refresh({}, { preset: "", edited: false });
  assert.equal((await shownPreset(fp)).text, "Choose a sound...");
  assert.deepEqual(await fp.calls(), []);
}));

test("a preset the menu does not hold selects no entry until it is edited", run({ preset: "From Elsewhere" }, async (fp) => {
  assert.equal((await shownPreset(fp)).index, -1);
  await fp.slider("Sustain").focus();
  await fp.page.keyboard.press("ArrowUp");
  assert.deepEqual((await fp.calls())[0], ["kvnPreset", "From Elsewhere", true]);
  assert.equal((await shownPreset(fp)).text, "From Elsewhere (edited)");
}));

test("when the reads fail the page starts from the defaults without a preset", run({ failReads: true, values: { cutoff: 5000 }, preset: "Hoover" }, async (fp) => {
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-valuenow"), "1800");
  assert.equal((await shownPreset(fp)).text, "Choose a sound...");
  await fp.page.getByRole("switch", { name: "Acid" }).click();
  assert.deepEqual(await fp.calls(), [["kvnGesture", "acid_filter", true], ["kvnSet", "acid_filter", 1], ["kvnGesture", "acid_filter", false]]);
}));

test("the page starts from the reported values and preset", run({ values: { cutoff: 5000, mono: 1 }, preset: "Hoover" }, async (fp) => {
  assert.equal(await fp.slider("Cutoff").getAttribute("aria-valuetext"), "5.0 kHz");
  assert.equal(await fp.page.getByRole("switch", { name: "Mono" }).getAttribute("aria-checked"), "true");
  assert.equal((await shownPreset(fp)).text, "Hoover");
  const reads = (await fp.page.evaluate(() => window.bridgeCalls)).filter(([name]) => name === "kvnInit");
  assert.equal(reads.length, 2, "values and preset state are two separate reads");
}));

// The browser's own menu arrow covers the end of the text; the menu draws its arrow in its
// right padding instead, so the text has the whole content box.
test("the edited mark shows in full for every preset name", run({ preset: "Triplet Glass Arp", edited: true }, async (fp) => {
  const room = await presetMenu(fp).evaluate((menu, names) => {
    const style = getComputedStyle(menu);
    if (style.appearance !== "none") return "the browser's arrow";
    const context = document.createElement("canvas").getContext("2d");
    context.font = `${style.fontSize} ${style.fontFamily}`;
    const width = menu.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return names.map((name) => [name, width - context.measureText(`${name} (edited)`).width]);
  }, panel.presets.map((preset) => preset.name));
  const short = room.filter(([, spare]) => spare < 0);
  assert.deepEqual(short, []);
  assert.equal((await shownPreset(fp)).text, "Triplet Glass Arp (edited)");
}));
