// Opens the faceplate in headless Chromium with a fake bridge, and fails a test on any page
// error or console error.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { installFakeBridge } from "./fake-bridge.js";
import { buildDir, startServer } from "./server.mjs";

export const panel = JSON.parse(await readFile(join(buildDir, "parameters.json"), "utf8"));
export const controls = panel.sections.flatMap((section) => [...(section.switch ? [section.switch] : []), ...section.controls]);
export const control = (id) => controls.find((c) => c.id === id);

function findChromium() {
  return process.env.CHROMIUM_PATH || "/usr/bin/chromium";
}

// The snapshot a fresh instance reports: every default as the 32-bit float the plug-in stores.
export function defaultSnapshot() {
  return {
    values: Object.fromEntries(controls.map((c) => [c.id, Math.fround(c.default)])),
    preset: "",
    edited: false,
  };
}

export async function launchFaceplate() {
  const server = await startServer();
  const profile = await mkdtemp(join(tmpdir(), "korvane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1000, height: 760 },
    args: [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });

  // Opens a fresh page. `values`, `preset` and `edited` change the snapshot; `failReads`
  // makes kvnInit fail.
  async function open({ values = {}, preset = "", edited = false, failReads = false } = {}) {
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(`console error: ${message.text()}`);
    });
    const snapshot = defaultSnapshot();
    Object.assign(snapshot.values, values);
    Object.assign(snapshot, { preset, edited });
    await page.addInitScript(installFakeBridge, { snapshot, failReads });
    await page.goto(server.url);
    await page.locator(".korvane-gui .face").waitFor();
    await page.evaluate(() => document.fonts.ready);
    return new Faceplate(page, errors);
  }

  return {
    open,
    async close() {
      await context.close();
      await server.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

export class Faceplate {
  constructor(page, errors) {
    this.page = page;
    this.errors = errors;
  }

  // Every bridge call so far except the reads at start, as [name, ...arguments].
  async calls() {
    return (await this.page.evaluate(() => window.bridgeCalls)).filter(([name]) => name !== "kvnInit");
  }

  async clearCalls() {
    await this.page.evaluate(() => window.bridgeCalls.splice(0));
  }

  // The last value sent for each id.
  async sentValues() {
    const sent = {};
    for (const [name, id, value] of await this.calls()) if (name === "kvnSet") sent[id] = value;
    return sent;
  }

  async refresh(values, presetState) {
    await this.page.evaluate(([v, p]) => window.kvnRefresh({ values: v, ...p }), [values, presetState]);
  }

  slider(name) {
    return this.page.getByRole("slider", { name, exact: true });
  }

  // A knob's slider by control id, for captions that two knobs share.
  knob(id) {
    return this.page.locator(`[data-mod-knob="${id}"] [role="slider"]`);
  }

  async centre(locator) {
    const box = await locator.boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  // Presses on a knob's cap and moves the pointer up by each of `steps` pixels in turn.
  async drag(locator, steps) {
    const { x, y } = await this.centre(locator);
    await this.page.mouse.move(x, y);
    await this.page.mouse.down();
    let dy = 0;
    for (const step of steps) {
      dy += step;
      await this.page.mouse.move(x, y - dy);
    }
    await this.page.mouse.up();
  }

  async close() {
    await this.page.close();
    if (this.errors.length) throw new Error(this.errors.join("\n"));
  }
}

// A test body run on a fresh faceplate page that must end without page or console errors.
export function withFaceplate(faceplate, options, body) {
  return async () => {
    const page = await faceplate().open(options);
    try {
      await body(page);
    } catch (error) {
      // The body's failure comes first; page errors, if any, are added to it.
      await page.close().catch((closing) => {
        error.message += `\n${closing.message}`;
      });
      throw error;
    }
    await page.close();
  };
}

// Dial position (0 to 1) of a point on a knob's 100-unit dial.
function dialPosition(x, y) {
  const degrees = (Math.atan2(x - 50, 50 - y) * 180) / Math.PI;
  return (degrees + 135) / 270;
}

// Start and end positions and radius of an arc path "M x,y A r,r 0 f 1 x,y".
export function parseArc(d) {
  const n = d.match(/-?[\d.]+/g).map(Number);
  return { from: dialPosition(n[0], n[1]), radius: n[2], to: dialPosition(n[7], n[8]) };
}

// Knob position for a value, from the taper's closed form.
export function positionFor(c, value) {
  return c.taper === "log" ? Math.log(value / c.min) / Math.log(c.max / c.min) : (value - c.min) / (c.max - c.min);
}

export function valueFor(c, position) {
  return c.taper === "log" ? c.min * (c.max / c.min) ** position : c.min + position * (c.max - c.min);
}
