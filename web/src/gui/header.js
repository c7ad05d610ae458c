// The header strip: badge, tag line, stripes and the display with the preset picker, under
// the value readout.
import { h, setText } from "./dom.js";
import { onPress } from "./press.js";
import { choosePreset, stepPreset } from "./presets.js";

function createPresetMenu(state) {
  const placeholder = h("option", { value: "", disabled: true });
  const select = h("select", { class: "preset-menu", "aria-label": "Preset" }, placeholder,
    ...state.panel.presets.map((preset, index) => h("option", { value: String(index), text: preset.name })));
  select.addEventListener("change", () => {
    const preset = state.panel.presets[Number(select.value)];
    if (preset) choosePreset(state, preset);
  });
  state.onRedraw(() => {
    setText(placeholder, state.preset === null ? "Choose a sound..." : `${state.preset} (edited)`);
    let shown = 0;
    if (state.preset !== null && !state.edited) {
      // A name the menu does not hold leaves no entry selected.
      shown = state.panel.presets.findIndex((preset) => preset.name === state.preset);
      shown = shown < 0 ? -1 : shown + 1;
    }
    if (select.selectedIndex !== shown) select.selectedIndex = shown;
  });
  return select;
}

function createStepButton(state, text, name, direction) {
  const button = h("button", { class: "preset-step", type: "button", "aria-label": name, text });
  onPress(button, () => stepPreset(state, direction));
  return button;
}

export function createHeader(state) {
  return h("header", { class: "header" },
    h("div", { class: "badge", text: "Korvane" }),
    h("div", { class: "tagline", text: "Rave Synthesizer" }),
    h("div", { class: "stripes", "aria-hidden": "true" }),
    h("div", { class: "display" },
      h("div", { class: "display-caption", text: "Preset" }),
      h("div", { class: "picker" },
        createStepButton(state, "<", "Previous preset", -1),
        createPresetMenu(state),
        createStepButton(state, ">", "Next preset", +1)),
      state.readout.element));
}
