// The faceplate page against the real native bridge: what the page does must arrive in the
// plug-in and at the host as it would inside a Windows host, and what the host does must
// reach the page.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, test } from "node:test";
import { startHarness } from "./harness.mjs";

let harness;
let panel;
before(async () => {
  harness = await startHarness();
  panel = await (await fetch(`${harness.url}parameters.json`)).json();
});
after(() => harness.close());

const controls = () => panel.sections.flatMap((section) => [...(section.switch ? [section.switch] : []), ...section.controls]);

// Waits until the page shows what `read` looks for.
async function until(read, expected, what) {
  const deadline = Date.now() + 10000;
  let seen;
  while (Date.now() < deadline) {
    seen = await read();
    if (seen === expected) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.equal(seen, expected, what);
}

test("the page's files come from the compiled-in table", async () => {
  const shell = await fetch(harness.url);
  assert.equal(shell.status, 200);
  assert.equal(shell.headers.get("content-type"), "text/html");
  const script = await fetch(`${harness.url}gui.js?v=2`);
  assert.deepEqual([script.status, script.headers.get("content-type"), script.headers.get("cache-control"),
    script.headers.get("access-control-allow-origin")], [200, "text/javascript", "no-store", "*"]);
  for (const path of ["GUI.JS", "index.html", "fonts/"]) {
    const missing = await fetch(harness.url + path);
    assert.equal(missing.status, 404, path);
    assert.equal((await missing.arrayBuffer()).byteLength, 0);
  }
  const orbitron = await fetch(`${harness.url}fonts/Orbitron.ttf`);
  assert.equal(orbitron.headers.get("content-type"), "font/ttf");

  const { page, errors } = await harness.open();
  const fonts = await page.evaluate(() => ["900 italic 19px Orbitron", "400 19px Orbitron", "8px 'Press Start 2P'", "16px VT323"]
    .map((font) => document.fonts.check(font)));
  assert.deepEqual(fonts, [true, true, true, true]);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a knob drag reaches the host as one gesture of values on the knob's CLAP id", async () => {
  const { page, errors } = await harness.open();
  await harness.process();  // whatever the start sent
  const knob = page.locator('[data-mod-knob="cutoff"] [role="slider"]');
  const box = await knob.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const dy of [4, 8, 12, 16]) await page.mouse.move(x, y - dy);
  await page.mouse.up();
  const shown = Number(await knob.getAttribute("aria-valuenow"));
  await until(async () => (await harness.state()).values.cutoff, Math.fround(shown), "the value reached the plug-in");

  const { events } = await harness.process();
  const cutoff = harness.clapIds.cutoff;
  assert.ok(events.length >= 3, JSON.stringify(events));
  assert.deepEqual(events[0], { type: "gesture begin", clapId: cutoff });
  assert.deepEqual(events.at(-1), { type: "gesture end", clapId: cutoff });
  const values = events.slice(1, -1);
  assert.equal(values.length, 4);
  assert.ok(values.every((e) => e.type === "value" && e.clapId === cutoff), JSON.stringify(values));
  assert.equal(values.at(-1).value, Math.fround(shown));
  // Rising with every movement up.
  assert.ok(values.every((e, i) => i === 0 || e.value > values[i - 1].value));
  assert.deepEqual(errors, []);
  await page.close();
});

test("a host value change moves the knob", async () => {
  const { page, errors } = await harness.open();
  const knob = page.locator('[data-mod-knob="resonance"] [role="slider"]');
  await harness.process(1, [{ id: "resonance", value: 0.75 }]);
  await until(() => knob.getAttribute("aria-valuenow"), String(Math.fround(0.75)), "the knob follows the host");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a preset reaches the plug-in: all 97 values, its name and the edited flag", async () => {
  const { page, errors } = await harness.open();
  await page.getByRole("combobox", { name: "Preset" }).selectOption({ label: "Wobble Bass" });
  const preset = panel.presets.find((p) => p.name === "Wobble Bass");
  const expected = Object.fromEntries(controls().map((c) => [c.id, Math.fround(c.id in preset.values ? preset.values[c.id] : c.default)]));
  await until(async () => (await harness.state()).state.includes("\npreset Wobble Bass\nedited 0\n"), true, "the preset state");
  const { values } = await harness.state();
  assert.equal(Object.keys(values).length, 97);
  assert.deepEqual(values, expected);

  // The first change after choosing it marks it edited, in the plug-in too.
  await page.locator('[data-mod-knob="cutoff"] [role="slider"]').focus();
  await page.keyboard.press("ArrowUp");
  await until(async () => (await harness.state()).state.includes("\npreset Wobble Bass\nedited 1\n"), true, "the edited flag");
  // And a new page starts from what the plug-in holds.
  const second = await harness.open();
  assert.equal(await second.page.getByRole("combobox", { name: "Preset" }).evaluate((menu) => menu.options[0].text),
    "Wobble Bass (edited)");
  await second.page.close();
  assert.deepEqual(errors, []);
  await page.close();
});

test("a key of the on-screen keyboard sounds in the engine", async () => {
  const { page, errors } = await harness.open();
  await harness.process(1, [{ id: "arp_on", value: 0 }]);
  const quiet = await harness.process(4);
  assert.equal(quiet.peak, 0);
  const key = page.getByRole("button", { name: "Play C4", exact: true });
  const box = await key.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.8);
  await page.mouse.down();
  let peak = 0;
  const deadline = Date.now() + 10000;
  while (peak < 0.01 && Date.now() < deadline) peak = Math.max(peak, (await harness.process(4)).peak);
  await page.mouse.up();
  assert.ok(peak >= 0.01, `peak ${peak}`);
  assert.deepEqual(errors, []);
  await page.close();
});
