// Serves the built faceplate over http://127.0.0.1 at the paths the plug-in serves it: the
// shell at "/", the script, the panel description and the fonts. Anything else is a 404.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";

export const buildDir = fileURLToPath(new URL("../../../build/web/", import.meta.url));

const resources = {
  "/": ["index.html", "text/html"],
  "/gui.js": ["gui.js", "text/javascript"],
  "/parameters.json": ["parameters.json", "application/json"],
  "/fonts/Orbitron.ttf": ["fonts/Orbitron.ttf", "font/ttf"],
  "/fonts/PressStart2P.ttf": ["fonts/PressStart2P.ttf", "font/ttf"],
  "/fonts/VT323.ttf": ["fonts/VT323.ttf", "font/ttf"],
};

export async function startServer() {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const resource = resources[path];
    if (!resource) {
      response.writeHead(404, "Not Found").end();
      return;
    }
    const body = await readFile(buildDir + resource[0]);
    response.writeHead(200, { "Content-Type": resource[1], "Cache-Control": "no-store" }).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
