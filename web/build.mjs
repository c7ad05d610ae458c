// Builds the faceplate's six served files into build/web/ at the repository root: the shell
// page, the bundled module script, the panel description and the three fonts.
import { build } from "esbuild";
import { copyFile, mkdir } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const web = dirname(fileURLToPath(import.meta.url));
const outDir = join(web, "..", "build", "web");

const fonts = {
  "Orbitron.ttf": "@expo-google-fonts/orbitron/900Black/Orbitron_900Black.ttf",
  "PressStart2P.ttf": "@expo-google-fonts/press-start-2p/400Regular/PressStart2P_400Regular.ttf",
  "VT323.ttf": "@expo-google-fonts/vt323/400Regular/VT323_400Regular.ttf",
};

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
