// Builds the faceplate's six served files: the shell page, the bundled module script, the
// panel description and the three fonts. They go into build/web/ at the repository root, or
// into the folder given as the first argument (the native build compiles them in from there).
import { build } from "esbuild";
import { execFile } from "node:child_process";
import { copyFile, mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const web = dirname(fileURLToPath(import.meta.url));
const outDir = process.argv[2] ? resolve(process.argv[2]) : join(web, "..", "build", "web");
// Debian's Python, which has python3-fonttools and python3-brotli.
const python = process.env.KORVANE_PYTHON || "/usr/bin/python3";

const fonts = {
  "PressStart2P.ttf": "@expo-google-fonts/press-start-2p/400Regular/PressStart2P_400Regular.ttf",
  "VT323.ttf": "@expo-google-fonts/vt323/400Regular/VT323_400Regular.ttf",
};
// Orbitron is the variable family (weights 400 to 900), published as WOFF2 only.
const orbitron = "@fontsource-variable/orbitron/files/orbitron-latin-wght-normal.woff2";

await mkdir(join(outDir, "fonts"), { recursive: true });
await build({
  entryPoints: [join(web, "src", "gui", "main.js")],
  outfile: join(outDir, "gui.js"),
  bundle: true,
  format: "esm",
  target: "chrome100",
  legalComments: "none",
  logLevel: "warning",
});
await copyFile(join(web, "index.html"), join(outDir, "index.html"));
await copyFile(join(web, "parameters.json"), join(outDir, "parameters.json"));
for (const [name, source] of Object.entries(fonts)) {
  await copyFile(join(web, "node_modules", source), join(outDir, "fonts", name));
}
await promisify(execFile)(python, [
  join(web, "tools", "woff2-to-ttf.py"),
  join(web, "node_modules", orbitron),
  join(outDir, "fonts", "Orbitron.ttf"),
]);
