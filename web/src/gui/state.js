// The page's state: its copy of every control's value, the preset state, the redraw list, and
// the one path by which a change from the page reaches the plug-in.
import { controlList } from "./panel.js";

export function createState(panel, adapter, reportedValues, reportedPreset) {
  const controls = controlList(panel);
  const byId = new Map(controls.map((control) => [control.id, control]));
  const values = new Map();
  for (const control of controls) {
    const reported = reportedValues?.[control.id]?.value;
    values.set(control.id, typeof reported === "number" ? reported : control.default);
  }
  const redrawList = [];

  const state = {
    panel,
    controls,
    adapter,
    preset: reportedPreset?.preset ? String(reportedPreset.preset) : null,
    edited: Boolean(reportedPreset?.edited),

    control: (id) => byId.get(id),
    value: (id) => values.get(id),

    // Changes from the page. The first change after choosing a preset marks it edited, and the
    // plug-in hears of that before it hears the new value.
    set(changes, { fromPreset = false } = {}) {
      if (!fromPreset && state.preset !== null && !state.edited) {
        state.edited = true;
        adapter.setPresetState?.(state.preset, true);
      }
      const updates = {};
      for (const [id, value] of Object.entries(changes)) {
        values.set(id, value);
        updates[id] = { id, value, normalized: false };
      }
      adapter.setParameterValues(updates);
      state.redraw();
    },

    // Values pushed by the plug-in: shown, never sent back.
    refresh(updates, presetState) {
      for (const [id, value] of Object.entries(updates ?? {})) {
        if (values.has(id) && typeof value === "number") values.set(id, value);
      }
      if (presetState) {
        state.preset = presetState.preset ? String(presetState.preset) : null;
        state.edited = Boolean(presetState.edited);
      }
      state.redraw();
    },

    beginGesture: (id) => adapter.beginGesture?.(id),
    endGesture: (id) => adapter.endGesture?.(id),
    reportPreset: () => adapter.setPresetState?.(state.preset, state.edited),

    onRedraw: (redraw) => redrawList.push(redraw),
    redraw() {
      for (const redraw of redrawList) redraw();
    },
  };
  return state;
}
