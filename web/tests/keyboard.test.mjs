// The on-screen keyboard and playing from the computer keyboard.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launchFaceplate, withFaceplate } from "./support/faceplate.mjs";

let faceplate;
before(async () => {
  faceplate = await launchFaceplate();
});
after(() => faceplate.close());
const run = (options, body) => withFaceplate(() => faceplate, options, body);

const hint = (fp) => fp.page.locator(".keys-hint").textContent();
const notes = async (fp) => (await fp.calls()).filter(([name]) => name === "kvnNote").map(([, note, on]) => [note, on]);
const hintFor = (low, high) => `Keys ${low} to ${high}. Type A to K to play, Z and X for the octave`;

test("Z and X move the keyboard by octaves between C1 and C5", run({}, async (fp) => {
  assert.equal(await hint(fp), hintFor("C3", "C7"));
  const key = (name) => fp.page.getByRole("group", { name: "Keys" }).getByRole("button", { name, exact: true });
  assert.equal(await key("Play C3").count(), 1);
  for (const [letter, low, high] of [["z", "C2", "C6"], ["Z", "C1", "C5"], ["z", "C1", "C5"],
    ["x", "C2", "C6"], ["x", "C3", "C7"], ["x", "C4", "C8"], ["x", "C5", "C9"], ["x", "C5", "C9"]]) {
    await fp.page.keyboard.press(letter);
    assert.equal(await hint(fp), hintFor(low, high), `after ${letter}`);
  }
  assert.equal(await key("Play C5").count(), 1);
  assert.equal(await key("Play C9").count(), 1);
  assert.equal(await key("Play C#5").count(), 1);
  assert.deepEqual(await fp.calls(), []);
}));

test("letters play from the base note, as Z and X left it", run({}, async (fp) => {
  for (const letter of "awsedftgyhujkol") await fp.page.keyboard.press(letter);
  await fp.page.keyboard.press("z");
  await fp.page.keyboard.press("Shift+K");
  const played = await notes(fp);
  const expected = [];
  for (let offset = 0; offset <= 14; offset++) expected.push([48 + offset, true], [48 + offset, false]);
  expected.push([48, true], [48, false]);
  assert.deepEqual(played, expected);
}));

test("a held letter plays once however long it repeats, and releases the note it started", run({}, async (fp) => {
  await fp.page.keyboard.down("a");
  await fp.page.keyboard.down("a");
  await fp.page.keyboard.down("a");
  await fp.page.keyboard.press("x");
  assert.deepEqual(await notes(fp), [[48, true]]);
  await fp.page.keyboard.up("a");
  await fp.page.keyboard.press("a");
  assert.deepEqual(await notes(fp), [[48, true], [48, false], [60, true], [60, false]]);
}));

test("typing in a menu plays without moving the menu; text fields and Ctrl play nothing", run({}, async (fp) => {
  const mode = fp.page.getByRole("combobox", { name: "Mode", exact: true });
  await mode.focus();
  await fp.page.keyboard.press("a");
  await fp.page.keyboard.press("d");
  assert.equal(await mode.inputValue(), "0");
  assert.deepEqual(await notes(fp), [[48, true], [48, false], [52, true], [52, false]]);
  await fp.clearCalls();

  await fp.page.keyboard.press("Control+a");
  await fp.page.evaluate(() => {
    document.body.append(Object.assign(document.createElement("input"), { id: "plain" }));
    document.body.append(Object.assign(document.createElement("input"), { id: "search", type: "search" }));
    const note = Object.assign(document.createElement("div"), { id: "note", contentEditable: "true" });
    document.body.append(note, Object.assign(document.createElement("textarea"), { id: "area" }));
  });
  for (const id of ["plain", "search", "note", "area"]) {
    await fp.page.locator(`#${id}`).focus();
    await fp.page.keyboard.press("a");
    await fp.page.keyboard.press("x");
  }
  assert.deepEqual(await notes(fp), []);
  assert.equal(await hint(fp), hintFor("C3", "C7"));
}));

test("a key pressed with the mouse plays until the pointer is released, even after an octave change", run({}, async (fp) => {
  const key = await fp.page.getByRole("button", { name: "Play E3", exact: true }).elementHandle();
  const box = await key.boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await fp.page.mouse.move(x, y);
  await fp.page.mouse.down();
  assert.ok(await key.evaluate((element) => element.classList.contains("pressed")));
  await fp.page.keyboard.press("x");
  assert.equal(await key.getAttribute("aria-label"), "Play E4");
  await fp.page.mouse.up();
  assert.deepEqual(await notes(fp), [[52, true], [52, false]]);
  assert.ok(!(await key.evaluate((element) => element.classList.contains("pressed"))));
}));

test("losing the window focus stops typed notes but not a key held with the mouse", run({}, async (fp) => {
  const { x, y } = await fp.centre(fp.page.getByRole("button", { name: "Play C4", exact: true }));
  await fp.page.mouse.move(x, y);
  await fp.page.mouse.down();
  await fp.page.keyboard.down("a");
  await fp.page.keyboard.down("e");
  await fp.page.evaluate(() => window.dispatchEvent(new Event("blur")));
  assert.deepEqual(await notes(fp), [[60, true], [48, true], [51, true], [48, false], [51, false]]);
  await fp.page.keyboard.up("a");
  await fp.page.mouse.up();
  assert.deepEqual((await notes(fp)).slice(5), [[60, false]]);
}));

test("black keys sit on the white-key boundaries, leaning as on a piano", run({}, async (fp) => {
  const box = (name) => fp.page.getByRole("button", { name, exact: true }).boundingBox();
  const board = await fp.page.getByRole("group", { name: "Keys" }).boundingBox();
  const white = (await box("Play C3")).width;
  assert.ok(Math.abs(white - board.width / 29) < 0.5);
  assert.ok(Math.abs(board.height - 104) < 0.5);
  // Semitone, white keys before it, lean (-1 left, +1 right).
  for (const [name, before, lean] of [["Play C#3", 1, -1], ["Play D#3", 2, 1], ["Play F#3", 4, -1], ["Play G#3", 5, 0], ["Play A#3", 6, 1]]) {
    const key = await box(name);
    const expectedLeft = board.x + white * (before - 0.3 + lean * 0.14 * 0.6);
    assert.ok(Math.abs(key.x - expectedLeft) < 0.6, `${name} at ${key.x}, expected ${expectedLeft}`);
    assert.ok(Math.abs(key.width - 0.6 * white) < 0.6);
    assert.ok(Math.abs(key.height - 0.6 * board.height) < 0.6);
  }
}));
