// Arcs on a knob's dial: a 100-unit square centred on (50, 50), travel from -135 degrees at
// position 0 clockwise to +135 degrees at position 1.

export const VALUE_ARC_RADIUS = 36;

function pointAt(radius, position) {
  const angle = ((-135 + 270 * position) * Math.PI) / 180;
  const x = 50 + radius * Math.sin(angle);
  const y = 50 - radius * Math.cos(angle);
  return `${x.toFixed(2)},${y.toFixed(2)}`;
}

// Path of the arc from one position to another, clockwise.
export function dialArc(radius, from, to) {
  const largeArc = (to - from) * 270 > 180 ? 1 : 0;
  return `M${pointAt(radius, from)} A${radius},${radius} 0 ${largeArc} 1 ${pointAt(radius, to)}`;
}

export function capRotation(position) {
  return -135 + 270 * position;
}
