// The bridge harness (a native program holding a real Korvane instance) with the faceplate
// page open in headless Chromium: the page's five bound functions are carried to the
// harness, the scripts the instance evaluates are run in the page, and the test plays the
// host through the harness.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const BOUND = ["kvnInit", "kvnSet", "kvnGesture", "kvnPreset", "kvnNote"];

export async function startHarness() {
  const program = process.env.KORVANE_BRIDGE_HARNESS;
  if (!program) throw new Error("KORVANE_BRIDGE_HARNESS names no harness program");
  const child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const pending = new Map();
  let nextId = 1;
  let page = null;
  let onListening;
  const listening = new Promise((resolve, reject) => {
    onListening = resolve;
    child.once("exit", (code) => reject(new Error(`the harness ended (${code}) before it listened`)));
  });
  lines.on("line", (text) => {
    const line = JSON.parse(text);
    if ("listening" in line) onListening(line);
    else if ("evaluate" in line) page?.evaluate(line.evaluate).catch(() => {});
    else {
      pending.get(line.id)?.(line);
      pending.delete(line.id);
    }
  });
  const { listening: port, clapIds } = await listening;

  // Requests go out in the order they are made, as the page's calls must.
  function request(body) {
    const id = nextId++;
    const answer = new Promise((resolve) => pending.set(id, resolve));
    child.stdin.write(`${JSON.stringify({ id, ...body })}\n`);
    return answer;
  }

  const profile = await mkdtemp(join(tmpdir(), "korvane-contract-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH || "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1000, height: 760 },
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });

  return {
    url: `http://127.0.0.1:${port}/`,
    clapIds,
    // A fresh page on the faceplate, with the bindings in place before its scripts run.
    async open() {
      page = await context.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      for (const name of BOUND) {
        await page.exposeFunction(name, async (...args) => {
          const answer = await request({ call: name, arguments: args });
          if (answer.rejected) throw new Error(`${name} rejected`);
          return answer.result;
        });
      }
      await page.goto(`http://127.0.0.1:${port}/`);
      await page.locator(".korvane-gui .face").waitFor();
      await page.evaluate(() => document.fonts.ready);
      return { page, errors };
    },
    // Host blocks of 512 frames at 48 kHz, the first carrying these parameter events: what
    // the instance sent the host, and the loudest sample.
    process: (blocks = 1, params = []) => request({ process: { blocks, params } }),
    // Every value as the host reads it, and the saved state text.
    state: () => request({ state: true }),
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
      child.stdin.end();
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}
