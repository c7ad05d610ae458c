// Factory presets: applied entirely by the page, which sends every control's value.

export function currentPreset(state) {
  return state.panel.presets.find((preset) => preset.name === state.preset) ?? null;
}

// Every control takes the preset's value when the preset names it, its default otherwise.
export function choosePreset(state, preset) {
  state.preset = preset.name;
  state.edited = false;
  state.reportPreset();
  const values = {};
  for (const control of state.controls) {
    values[control.id] = control.id in preset.values ? preset.values[control.id] : control.default;
  }
  state.set(values, { fromPreset: true });
}

// One step back (-1) or forward (+1) through the menu, wrapping at both ends. Without a current
// preset that the menu holds, back chooses the last and forward the first.
export function stepPreset(state, direction) {
  const presets = state.panel.presets;
  const index = presets.findIndex((preset) => preset.name === state.preset);
  const next = index < 0
    ? (direction < 0 ? presets.length - 1 : 0)
    : (index + direction + presets.length) % presets.length;
  choosePreset(state, presets[next]);
}
