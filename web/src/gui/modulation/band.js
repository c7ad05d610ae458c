// The modulation band: the macros panel, one panel per LFO, and the status note.
import { createPanel } from "../bands.js";
import { createChoiceButtons, createMenu } from "../choice.js";
import { h, setAttr, setClass, setText, svg } from "../dom.js";
import { createKnob } from "../knob.js";
import { createGrip } from "./grip.js";
import { createScope } from "./scope.js";
import { shapePath } from "./shapes.js";
import { activeSlots } from "./sources.js";
import { createTargetList } from "./target-list.js";

// Which target lists are open; at most one of the macros' at a time.
function createListToggles(state, sources) {
  const open = new Set();
  const closeMacroLists = () => sources.filter((s) => s.kind === "macro").forEach((s) => open.delete(s));
  return {
    isOpen: (source) => open.has(source),
    open(source) {
      if (source.kind === "macro") closeMacroLists();
      open.add(source);
      state.redraw();
    },
    toggle(source) {
      const wasOpen = open.has(source);
      if (source.kind === "macro") closeMacroLists();
      if (wasOpen) open.delete(source);
      else open.add(source);
      state.redraw();
    },
  };
}

function createTargetsButton(state, source, lists) {
  const button = h("button", { class: "targets-button", type: "button" });
  button.addEventListener("click", () => lists.toggle(source));
  state.onRedraw(() => {
    const count = activeSlots(state, source).length;
    const name = source.name();
    setText(button, source.kind === "macro" ? String(count) : `Targets ${count}`);
    setAttr(button, "title", `${name} targets`);
    setAttr(button, "aria-label", `${name} targets, ${count} assigned`);
    setAttr(button, "aria-expanded", String(lists.isOpen(source)));
    setClass(button, "open", lists.isOpen(source));
  });
  return button;
}

function createList(state, source, lists) {
  const list = createTargetList(state, source);
  state.onRedraw(() => {
    list.hidden = !lists.isOpen(source);
  });
  return list;
}

function createMacrosPanel(state, macros, lists) {
  const cells = macros.map((source) => h("div", { class: "macro-cell" },
    createKnob(state, state.control(source.macro.value), { caption: source.name }),
    h("div", { class: "macro-tools" },
      createGrip(state, source, () => lists.open(source)),
      createTargetsButton(state, source, lists))));
  return createPanel("Macros", [], h("div", { class: "macro-cells" }, ...cells),
    ...macros.map((source) => createList(state, source, lists)));
}

function createShapePicker(state, lfo) {
  const shape = state.control(lfo.shape);
  const path = svg("path", { class: "shape-line" });
  const picture = svg("svg", { class: "shape-picture", viewBox: "-2 -1 44 18", "aria-hidden": "true" }, path);
  state.onRedraw(() => setAttr(path, "d", shapePath(shape.choices[Math.round(state.value(shape.id))])));
  return h("div", { class: "shape-picker" },
    h("div", { class: "shape-box" }, picture),
    createMenu(state, shape, { name: `${lfo.label} shape`, caption: null }));
}

function createLfoPanel(state, source, lists) {
  const lfo = source.lfo;
  const rate = state.control(lfo.rate);
  const hz = state.control(lfo.hz);
  const speed = h("div", { class: "lfo-speed" },
    createKnob(state, hz, { caption: () => "Hz", display: { ...hz, unit: "lfo" } }));
  // The speed knob matters only while the rate is free-running, its last choice.
  state.onRedraw(() => {
    speed.hidden = Math.round(state.value(rate.id)) !== rate.choices.length - 1;
  });
  const row = h("div", { class: "lfo-row" },
    h("div", { class: "lfo-stack" },
      createShapePicker(state, lfo),
      createChoiceButtons(state, state.control(lfo.mode), { name: `${lfo.label} mode`, caption: null })),
    createMenu(state, rate, { name: `${lfo.label} rate`, caption: "Rate" }),
    speed);
  const heading = [h("div", { class: "lfo-tools" },
    createGrip(state, source, () => lists.open(source)),
    createTargetsButton(state, source, lists))];
  return createPanel(lfo.label, heading, row, createScope(state, lfo), createList(state, source, lists));
}

export function createModulationBand(state, sources) {
  const lists = createListToggles(state, sources);
  const status = h("div", { class: "mod-status", role: "status" });
  state.onRedraw(() => {
    setText(status, state.modulationStatus);
    status.hidden = state.modulationStatus === "";
  });
  const panels = h("div", { class: "band mod-band" },
    createMacrosPanel(state, sources.filter((s) => s.kind === "macro"), lists),
    ...sources.filter((s) => s.kind === "lfo").map((source) => createLfoPanel(state, source, lists)));
  return h("div", { class: "mod" }, panels, status);
}

// Marks every knob that a kind of source can move, so a dragged grip can light them.
export function markTargetKnobs(state, sources) {
  for (const source of sources) {
    for (const target of source.targets) {
      const knob = target.knob && state.knobs.get(target.knob);
      if (knob) knob.setAttribute(source.kind === "lfo" ? "data-mod-lfo" : "data-mod-macro", "");
    }
  }
}
