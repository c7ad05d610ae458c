// The three bands of panels described by the document's "faceplate".
import { createChoice } from "./choice.js";
import { h } from "./dom.js";
import { createKnob } from "./knob.js";
import { createScreen } from "./screen.js";
import { createSwitch } from "./switch.js";

export function createPanel(title, headingExtras, ...body) {
  return h("section", { class: "panel" },
    h("div", { class: "panel-heading" }, h("h2", { class: "panel-title", text: title }), ...headingExtras),
    h("div", { class: "panel-body" }, ...body));
}

function createCell(state, cell) {
  const captionOf = (control) => cell.labels?.[control.id] ?? control.label;
  const controls = cell.controls.map((id) => state.control(id));
  const choices = controls.filter((control) => control.type === "choice")
    .map((control) => createChoice(state, control, { name: captionOf(control) }));
  const knobs = controls.filter((control) => control.type !== "choice").map((control) => {
    const caption = captionOf(control);
    return createKnob(state, control, { caption: () => caption, big: cell.big?.includes(control.id) });
  });
  const row = h("div", { class: "cell-row" },
    choices.length ? h("div", { class: choices.length > 2 ? "choices wrap" : "choices" }, ...choices) : null,
    knobs.length ? h("div", { class: "knobs" }, ...knobs) : null);
  const heading = cell.switch ? [createSwitch(state, state.control(cell.switch))] : [];
  const screen = cell.screen ? createScreen(state, cell.screen) : null;
  return createPanel(cell.title, heading, screen, row);
}

export function createBands(state) {
  return state.panel.faceplate.map((band) => {
    const element = h("div", { class: "band" }, ...band.cells.map((cell) => createCell(state, cell)));
    element.style.gridTemplateColumns = band.columns;
    return element;
  });
}
