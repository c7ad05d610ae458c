// A cell's screen: a glass picture of the filter response or the amplitude envelope.
import { h, setAttr, svg } from "./dom.js";
import { areaPath, envelopeCurve, filterCurve, linePath, SCREEN_HEIGHT, SCREEN_WIDTH } from "./screen-curves.js";

const curves = {
  filter: (state) => filterCurve(state.value("cutoff"), state.value("resonance"), state.value("acid_filter") >= 0.5),
  envelope: (state) => envelopeCurve(state.value("attack"), state.value("decay"), state.value("sustain"), state.value("release")),
};

function gridPath() {
  const lines = [];
  for (const fraction of [0.25, 0.5, 0.75]) {
    lines.push(`M${SCREEN_WIDTH * fraction},0 V${SCREEN_HEIGHT}`, `M0,${SCREEN_HEIGHT * fraction} H${SCREEN_WIDTH}`);
  }
  return lines.join(" ");
}

export function createScreen(state, kind) {
  const curveOf = curves[kind];
  if (!curveOf) return null;
  const fillId = `screen-fill-${kind}`;
  const glowId = `screen-glow-${kind}`;
  const area = svg("path", { class: "screen-area", fill: `url(#${fillId})` });
  const line = svg("path", { class: "screen-line", filter: `url(#${glowId})` });
  const picture = svg("svg", { class: "screen-picture", viewBox: `0 0 ${SCREEN_WIDTH} ${SCREEN_HEIGHT}`, "aria-hidden": "true" },
    svg("defs", {},
      svg("linearGradient", { id: fillId, x1: "0", y1: "0", x2: "0", y2: "1" },
        svg("stop", { offset: "0", "stop-color": "#6fb8ff", "stop-opacity": "0.32" }),
        svg("stop", { offset: "1", "stop-color": "#6fb8ff", "stop-opacity": "0" })),
      svg("filter", { id: glowId, x: "-5%", y: "-20%", width: "110%", height: "140%" },
        svg("feGaussianBlur", { stdDeviation: "1.6", result: "blur" }),
        svg("feMerge", {}, svg("feMergeNode", { in: "blur" }), svg("feMergeNode", { in: "SourceGraphic" })))),
    svg("path", { class: "screen-grid", d: gridPath() }),
    area,
    line);
  state.onRedraw(() => {
    const points = curveOf(state);
    setAttr(line, "d", linePath(points));
    setAttr(area, "d", areaPath(points));
  });
  return h("div", { class: `screen screen-${kind}` }, picture);
}
