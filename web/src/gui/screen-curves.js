// The curves drawn on the filter and envelope screens, in the screens' 456 x 68 units.

export const SCREEN_WIDTH = 456;
export const SCREEN_HEIGHT = 68;

const point = (x, y) => `${x.toFixed(1)},${y.toFixed(1)}`;

// Magnitude response of the filter from 20 Hz to 20 kHz, in dB on a 54 dB window (18 dB above
// 0 dB, soft-limited, down to -36 dB). The acid filter is drawn twice as steep.
export function filterCurve(cutoff, resonance, acid) {
  const q = 0.7 + 11 * resonance;
  const points = [];
  for (let x = 0; x <= SCREEN_WIDTH; x++) {
    const frequency = 20 * 1000 ** (x / SCREEN_WIDTH);
    const r = frequency / cutoff;
    const magnitude = 1 / Math.sqrt((1 - r * r) ** 2 + (r / q) ** 2);
    const gain = 20 * Math.log10(magnitude) * (acid ? 2 : 1);
    const level = Math.max(gain > 0 ? 18 * Math.tanh(gain / 18) : gain, -36);
    points.push(point(x, ((18 - level) / 54) * 62 + 3));
  }
  return points;
}

// Attack, decay, a fixed hold at the sustain level, and release, each segment's width growing
// with the square root of its time.
export function envelopeCurve(attack, decay, sustain, release) {
  const a = Math.sqrt(attack / 4);
  const d = Math.sqrt(decay / 4);
  const r = Math.sqrt(release / 6);
  const hold = 0.35;
  const scale = 448 / (a + d + hold + r);
  const level = 64 - sustain * 58;
  const peakX = 4 + a * scale;
  const decayEndX = peakX + d * scale;
  return [point(4, 64), point(peakX, 6), point(decayEndX, level), point(decayEndX + hold * scale, level), point(452, 64)];
}

export function linePath(points) {
  return `M${points.join(" L")}`;
}

// The area under the curve, closed along the bottom edge.
export function areaPath(points) {
  return `${linePath(points)} L${point(SCREEN_WIDTH, SCREEN_HEIGHT)} L${point(0, SCREEN_HEIGHT)} Z`;
}
