// The six modulation sources (four macros, then two LFOs), their target lists, and assigning
// and removing targets. A slot is a target choice and a depth, both ordinary controls.
import { cellTitles } from "../panel.js";
import { currentPreset } from "../presets.js";

const NEW_SLOT_DEPTH = 0.3;
const LFO_GROUP = "LFOs";

export function createSources(state) {
  const modulation = state.panel.modulation;
  const titles = cellTitles(state.panel);
  const macroTargets = modulation.macroTargets.map((id) => ({
    name: state.control(id).label,
    knob: id,
    group: titles.get(id) ?? LFO_GROUP,
  }));
  const lfoTargets = modulation.lfoTargets.map((target) => ({ name: target.name, knob: target.knob, group: null }));

  const macros = modulation.macros.map((macro, index) => ({
    kind: "macro",
    tone: "macro",
    macro,
    slots: macro.slots,
    targets: macroTargets,
    // A preset may rename the macros while it is the current one.
    name: () => currentPreset(state)?.macros?.[index] ?? macro.name,
  }));
  const lfos = modulation.lfos.map((lfo, index) => ({
    kind: "lfo",
    tone: index === 0 ? "lfo1" : "lfo2",
    lfo,
    slots: lfo.slots,
    targets: lfoTargets,
    name: () => lfo.label,
  }));
  return [...macros, ...lfos];
}

const selection = (state, slot) => Math.round(state.value(slot.to));

// Slots whose choice selects an existing target, in slot order.
export function activeSlots(state, source) {
  const active = [];
  source.slots.forEach((slot, index) => {
    const target = source.targets[selection(state, slot) - 1];
    if (target) active.push({ index, slot, target, number: selection(state, slot), depth: state.value(slot.amount) });
  });
  return active;
}

// Connects target number `number` to the source. Returns false (with the status note set)
// when every slot is taken.
export function assignTarget(state, source, number) {
  const existing = source.slots.find((slot) => selection(state, slot) === number);
  if (existing) {
    if (state.value(existing.amount) === 0) state.set({ [existing.amount]: NEW_SLOT_DEPTH });
    return true;
  }
  const free = source.slots.find((slot) => selection(state, slot) === 0);
  if (!free) {
    state.modulationStatus = `${source.name()} has no free slot. Remove a target first.`;
    state.redraw();
    return false;
  }
  state.modulationStatus = "";
  state.set({ [free.to]: number, [free.amount]: NEW_SLOT_DEPTH });
  return true;
}

export function removeTarget(state, slot) {
  state.modulationStatus = "";
  state.set({ [slot.to]: 0, [slot.amount]: 0 });
}
