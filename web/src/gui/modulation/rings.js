// Rings round a knob, one per active slot that moves it: where on the dial the modulation
// reaches, in the source's colour.
import { dialArc } from "../dial.js";
import { clamp, setAttr, svg } from "../dom.js";
import { positionOf } from "../taper.js";
import { activeSlots } from "./sources.js";

const RADIUS = { lfo1: 41.5, lfo2: 44.75, macro: 48 };
const COLOUR = { lfo1: "#fff6e6", lfo2: "#7fd8ff", macro: "#4d86ff" };
const SHORTEST_RING = 0.02;
// LFO depth 1 on the cutoff swings five octaves either way.
const CUTOFF_OCTAVES = 5;

export function ringsOn(state, sources, knobId) {
  const control = state.control(knobId);
  const t = clamp(positionOf(control, state.value(knobId)), 0, 1);
  const rings = [];
  for (const source of sources) {
    for (const { target, depth } of activeSlots(state, source)) {
      if (depth === 0 || target.knob !== knobId) continue;
      let from;
      let to;
      if (source.kind === "lfo") {
        const span = knobId === "cutoff"
          ? (depth * CUTOFF_OCTAVES) / Math.log2(control.max / control.min)
          : depth;
        from = t - Math.abs(span);
        to = t + Math.abs(span);
      } else {
        from = Math.min(t, t + depth);
        to = Math.max(t, t + depth);
      }
      from = clamp(from, 0, 1);
      to = clamp(to, 0, 1);
      if (to - from < SHORTEST_RING) {
        from = clamp((from + to) / 2 - SHORTEST_RING / 2, 0, 1 - SHORTEST_RING);
        to = from + SHORTEST_RING;
      }
      rings.push({ from, to, tone: source.tone, source: source.name() });
    }
  }
  return rings;
}

// "Modulated by A", "Modulated by A and B", "Modulated by A, B and C"; null without rings.
export function describeRings(rings) {
  const names = [...new Set(rings.map((ring) => ring.source))];
  if (names.length === 0) return null;
  const list = names.length === 1 ? names[0] : `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
  return `Modulated by ${list}`;
}

// Draws the rings into a knob's ring group, reusing its paths.
export function drawRings(state, sources, knobId, group, describe) {
  const rings = ringsOn(state, sources, knobId);
  while (group.childElementCount > rings.length) group.lastElementChild.remove();
  while (group.childElementCount < rings.length) group.append(svg("path", { class: "ring" }));
  rings.forEach((ring, index) => {
    const path = group.children[index];
    setAttr(path, "d", dialArc(RADIUS[ring.tone], ring.from, ring.to));
    setAttr(path, "stroke", COLOUR[ring.tone]);
  });
  describe(describeRings(rings));
}
