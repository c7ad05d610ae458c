// A source's target list: one row per active slot (name, depth slider, amount, remove), and
// a menu to add any target not yet connected.
import { h, setAttr, setText } from "../dom.js";
import { onPress } from "../press.js";
import { activeSlots, assignTarget, removeTarget } from "./sources.js";

export function formatAmount(depth) {
  const percent = Math.round(depth * 100);
  return `${percent > 0 ? "+" : ""}${percent === 0 ? 0 : percent}%`;
}

function createRow(state, source, active) {
  const { slot, target } = active;
  const sourceName = source.name();
  const slider = h("input", {
    class: "depth", type: "range", min: "-1", max: "1", step: "0.01",
    "aria-label": `${sourceName} depth on ${target.name}`,
  });
  slider.value = String(active.depth);
  let turning = false;
  slider.addEventListener("pointerdown", () => {
    turning = true;
    state.beginGesture(slot.amount);
  });
  const endTurn = () => {
    if (!turning) return;
    turning = false;
    state.endGesture(slot.amount);
  };
  slider.addEventListener("pointerup", endTurn);
  slider.addEventListener("pointercancel", endTurn);
  slider.addEventListener("input", () => state.set({ [slot.amount]: Number(slider.value) }));
  slider.addEventListener("dblclick", () => state.set({ [slot.amount]: 0 }));

  const amount = h("span", { class: "amount" });
  const remove = h("button", {
    class: "remove", type: "button", text: "x", title: "Remove",
    "aria-label": `Remove ${target.name} from ${sourceName}`,
  });
  onPress(remove, () => removeTarget(state, slot));
  const name = h("span", {
    class: "target-name", text: target.name,
    title: target.group ? `${target.group}: ${target.name}` : target.name,
  });

  const element = h("div", { class: "target-row" }, name, slider, amount, remove);
  const update = () => {
    const depth = state.value(slot.amount);
    if (Number(slider.value) !== depth) slider.value = String(depth);
    const text = formatAmount(depth);
    setAttr(slider, "aria-valuetext", text);
    setText(amount, text);
  };
  // A row replaced while its slider is held never hears the pointer go up: its gesture
  // ends with the row.
  return { element, update, release: endTurn };
}

function createAddMenu(state, source, active) {
  const sourceName = source.name();
  const full = active.length === source.slots.length;
  const taken = new Set(active.map((slot) => slot.number));
  const menu = h("select", { class: "add-target", "aria-label": `Add a target to ${sourceName}`, disabled: full },
    h("option", { value: "", text: full ? `All ${source.slots.length} slots used` : "Add target..." }));
  let group = null;
  let heading = null;
  source.targets.forEach((target, index) => {
    if (taken.has(index + 1)) return;
    const option = h("option", { value: String(index + 1), text: target.name });
    if (!target.group) {
      menu.append(option);
      return;
    }
    if (target.group !== group || !heading) {
      group = target.group;
      heading = h("optgroup", { label: group });
      menu.append(heading);
    }
    heading.append(option);
  });
  menu.addEventListener("change", () => {
    const number = Number(menu.value);
    menu.value = "";
    if (number > 0) assignTarget(state, source, number);
  });
  return menu;
}

export function createTargetList(state, source) {
  const element = h("div", { class: `target-list tone-${source.tone}`, role: "group", hidden: true });
  let builtFor = null;
  let rows = [];

  // Rows are rebuilt only when the source's name or its connections change, so a slider being
  // dragged is never replaced under the pointer.
  function redraw() {
    const active = activeSlots(state, source);
    const key = [source.name(), ...active.map((slot) => `${slot.index}:${slot.number}`)].join("|");
    if (key !== builtFor) {
      builtFor = key;
      const hadFocus = element.contains(state.root.activeElement);
      for (const row of rows) row.release();
      setAttr(element, "aria-label", `${source.name()} targets`);
      rows = active.map((slot) => createRow(state, source, slot));
      const menu = createAddMenu(state, source, active);
      element.replaceChildren(
        ...(rows.length ? rows.map((row) => row.element) : [h("p", { class: "no-targets", text: "No targets yet." })]),
        menu);
      if (hadFocus) menu.focus();
    }
    for (const row of rows) row.update();
  }
  state.onRedraw(redraw);
  return element;
}
