// A choice control: a row of joined buttons for a few choices, a menu for more.
import { h, setAttr } from "./dom.js";
import { onPress } from "./press.js";

const MOST_BUTTONS = 5;

export function createChoiceButtons(state, control, { name = control.label, caption = name } = {}) {
  const buttons = control.choices.map((choice, index) => {
    const button = h("button", { type: "button", role: "radio", text: choice });
    onPress(button, () => state.set({ [control.id]: index }));
    return button;
  });
  state.onRedraw(() => {
    const chosen = Math.round(state.value(control.id));
    buttons.forEach((button, index) => setAttr(button, "aria-checked", String(index === chosen)));
  });
  const row = h("div", { class: "choice-buttons", role: "radiogroup", "aria-label": name }, ...buttons);
  return caption ? h("div", { class: "choice" }, h("div", { class: "caption", text: caption }), row) : row;
}

export function createMenu(state, control, { name = control.label, caption = name } = {}) {
  const select = h("select", { class: "menu", "aria-label": name },
    ...control.choices.map((choice, index) => h("option", { value: String(index), text: choice })));
  select.addEventListener("change", () => state.set({ [control.id]: Number(select.value) }));
  state.onRedraw(() => {
    const chosen = Math.round(state.value(control.id));
    if (select.selectedIndex !== chosen) select.selectedIndex = chosen;
  });
  return caption ? h("div", { class: "choice" }, h("div", { class: "caption", text: caption }), select) : select;
}

export function createChoice(state, control, options) {
  return control.choices.length <= MOST_BUTTONS
    ? createChoiceButtons(state, control, options)
    : createMenu(state, control, options);
}
