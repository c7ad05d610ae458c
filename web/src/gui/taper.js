// Knob position (0 at the left stop, 1 at the right stop) against a control's value.
import { clamp } from "./dom.js";

function isLogarithmic(control) {
  return control.taper === "log" && control.min > 0;
}

export function positionOf(control, value) {
  if (isLogarithmic(control)) return Math.log(value / control.min) / Math.log(control.max / control.min);
  return (value - control.min) / (control.max - control.min);
}

export function valueAt(control, position) {
  const p = clamp(position, 0, 1);
  const value = isLogarithmic(control)
    ? control.min * (control.max / control.min) ** p
    : control.min + p * (control.max - control.min);
  return control.type === "int" ? Math.round(value) : value;
}
