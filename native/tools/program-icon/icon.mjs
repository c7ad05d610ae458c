// Korvane.exe's icon: the faceplate's orange as a rounded square with a dark saw wave across
// it, drawn at the sizes Windows asks for and written as an .ico file (32-bit images with
// alpha). Run on the build machine: node icon.mjs <output.ico>

import { writeFileSync } from 'node:fs';

const sizes = [16, 20, 24, 32, 40, 48, 64, 256];
const orange = [0xe5, 0x7c, 0x1a];
const ink = [0x1c, 0x12, 0x09];
// The saw wave, in units of the icon's side: two ramps, each falling straight back.
const saw = [[0.17, 0.67], [0.45, 0.33], [0.45, 0.67], [0.73, 0.33], [0.73, 0.67], [0.83, 0.55]];
const stroke = 0.085;
const corner = 0.2;
const margin = 0.04;

function insideRoundedSquare(x, y) {
  const lo = margin + corner;
  const hi = 1 - margin - corner;
  const dx = Math.max(lo - x, 0, x - hi);
  const dy = Math.max(lo - y, 0, y - hi);
  return dx * dx + dy * dy <= corner * corner;
}

function distanceToSegment(x, y, [ax, ay], [bx, by]) {
  const vx = bx - ax;
  const vy = by - ay;
  const t = Math.max(0, Math.min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)));
  return Math.hypot(x - ax - t * vx, y - ay - t * vy);
}

function onWave(x, y) {
  for (let i = 0; i + 1 < saw.length; ++i) if (distanceToSegment(x, y, saw[i], saw[i + 1]) <= stroke / 2) return true;
  return false;
}

// Premultiplied average of 4 x 4 samples per pixel; BGRA rows, bottom row first.
function render(size) {
  const pixels = Buffer.alloc(size * size * 4);
  const samples = 4;
  for (let row = 0; row < size; ++row) {
    for (let column = 0; column < size; ++column) {
      let [r, g, b, a] = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; ++sy) {
        for (let sx = 0; sx < samples; ++sx) {
          const x = (column + (sx + 0.5) / samples) / size;
          const y = (row + (sy + 0.5) / samples) / size;
          if (!insideRoundedSquare(x, y)) continue;
          const color = onWave(x, y) ? ink : orange;
          r += color[0];
          g += color[1];
          b += color[2];
          a += 255;
        }
      }
      const n = samples * samples;
      const coverage = a / n;
      const offset = ((size - 1 - row) * size + column) * 4;
      const unpremultiply = (sum) => (a === 0 ? 0 : Math.round((sum / a) * 255));
      pixels[offset] = unpremultiply(b);
      pixels[offset + 1] = unpremultiply(g);
      pixels[offset + 2] = unpremultiply(r);
      pixels[offset + 3] = Math.round(coverage);
    }
  }
  return pixels;
}

function bitmap(size) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour image and mask
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const maskRow = Math.ceil(size / 32) * 4;
  const mask = Buffer.alloc(maskRow * size); // all shown; the alpha channel decides
  return Buffer.concat([header, render(size), mask]);
}

const images = sizes.map(bitmap);
const directory = Buffer.alloc(6 + 16 * sizes.length);
directory.writeUInt16LE(0, 0);
directory.writeUInt16LE(1, 2);
directory.writeUInt16LE(sizes.length, 4);
let offset = directory.length;
sizes.forEach((size, i) => {
  const entry = 6 + 16 * i;
  directory.writeUInt8(size % 256, entry);
  directory.writeUInt8(size % 256, entry + 1);
  directory.writeUInt16LE(1, entry + 4);
  directory.writeUInt16LE(32, entry + 6);
  directory.writeUInt32LE(images[i].length, entry + 8);
  directory.writeUInt32LE(offset, entry + 12);
  offset += images[i].length;
});
writeFileSync(process.argv[2], Buffer.concat([directory, ...images]));
