// The LFO scope: the shape repeated as often as it cycles in one bar (or, when it cycles more
// than eight times a bar, in one beat).
import { h, setAttr, setText, svg } from "../dom.js";
import { shapePath, SHAPE_WIDTH } from "./shapes.js";

const SCOPE_WIDTH = 160;
const MOST_CYCLES_PER_BAR_SHOWN = 8;
const MOST_CYCLES_SHOWN = 12;
const FEWEST_CYCLES_PER_BAR = 0.25;
const SECONDS_PER_BAR = 2; // a free-running LFO is drawn against a bar of 2 seconds

// Beats in one cycle of a tempo-synced rate ("2 bars", "1/8", "1/16T"), or null for "Free".
export function beatsPerCycle(rateName) {
  const bars = /^(\d+) bars?$/.exec(rateName);
  if (bars) return 4 * Number(bars[1]);
  const note = /^1\/(\d+)(T?)$/.exec(rateName);
  if (note) return (4 / Number(note[1])) * (note[2] ? 2 / 3 : 1);
  return null;
}

export function scopeView(rateName, hz) {
  const beats = beatsPerCycle(rateName);
  const speed = Number.isNaN(hz) ? 1 : hz;
  const perBar = Math.max(beats ? 4 / beats : speed * SECONDS_PER_BAR, FEWEST_CYCLES_PER_BAR);
  const oneBeat = perBar > MOST_CYCLES_PER_BAR_SHOWN;
  return { cycles: Math.min(oneBeat ? perBar / 4 : perBar, MOST_CYCLES_SHOWN), caption: oneBeat ? "1 beat" : "1 bar" };
}

// The shape's path stretched to `width` and moved right by `offset`; later cycles continue the
// line instead of starting a new one.
function placeCycle(path, offset, width, continues) {
  const scale = width / SHAPE_WIDTH;
  const placed = path.replace(/(-?[\d.]+),(-?[\d.]+)/g,
    (_, x, y) => `${(offset + Number(x) * scale).toFixed(2)},${y}`);
  return continues ? placed.replace(/^M/, "L") : placed;
}

export function scopePath(shapeName, cycles, once) {
  const path = shapePath(shapeName);
  const width = SCOPE_WIDTH / cycles;
  if (once) {
    const [, endY] = /(-?[\d.]+)\s*$/.exec(path);
    const first = placeCycle(path, 0, width, false);
    return width < SCOPE_WIDTH ? `${first} L${SCOPE_WIDTH},${endY}` : first;
  }
  const parts = [];
  for (let k = 0; k < Math.ceil(cycles); k++) parts.push(placeCycle(path, k * width, width, k > 0));
  return parts.join(" ");
}

export function createScope(state, lfo) {
  const shape = state.control(lfo.shape);
  const rate = state.control(lfo.rate);
  const mode = state.control(lfo.mode);
  const wave = svg("path", { class: "scope-wave" });
  const picture = svg("svg", { class: "scope-picture", viewBox: `0 -1 ${SCOPE_WIDTH} 18`, preserveAspectRatio: "none", "aria-hidden": "true" },
    svg("path", { class: "scope-beats", d: "M40,-1 V17 M80,-1 V17 M120,-1 V17" }),
    wave);
  const caption = h("span", { class: "scope-caption" });
  state.onRedraw(() => {
    const choiceOf = (control) => control.choices[Math.round(state.value(control.id))];
    const view = scopeView(choiceOf(rate), state.value(lfo.hz));
    setAttr(wave, "d", scopePath(choiceOf(shape), view.cycles, choiceOf(mode) === "Once"));
    setText(caption, view.caption);
  });
  return h("div", { class: "scope" }, picture, caption);
}
