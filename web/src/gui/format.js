// Display text of a control's value, as the knob captions, the readout and slider value texts
// show it.
export function formatValue(control, value) {
  if (control.unit === "lfo") return `${value < 10 ? value.toFixed(2) : value.toFixed(1)} Hz`;
  if (control.type === "int") return String(Math.round(value));
  if (control.unit === "Hz") {
    return value >= 1000 ? `${(value / 1000).toFixed(1)} kHz` : `${Math.round(value)} Hz`;
  }
  if (control.unit === "s") {
    return value < 1 ? `${Math.round(value * 1000)} ms` : `${value.toFixed(2)} s`;
  }
  if (control.min >= 0 && control.max <= 1) return `${Math.round(value * 100)}%`;
  return value.toFixed(2);
}
