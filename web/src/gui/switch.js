// A section's on/off switch: its label beside a small square light.
import { h, setAttr } from "./dom.js";
import { onPress } from "./press.js";

export function createSwitch(state, control) {
  const element = h("button", { class: "switch", type: "button", role: "switch", "aria-label": control.label },
    h("span", { class: "switch-label", text: control.label }),
    h("span", { class: "switch-light" }));
  const isOn = () => state.value(control.id) >= 0.5;
  onPress(element, () => state.set({ [control.id]: isOn() ? 0 : 1 }));
  state.onRedraw(() => setAttr(element, "aria-checked", String(isOn())));
  return element;
}
