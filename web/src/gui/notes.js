// Notes played from the faceplate: their names, which keys hold them, and the MIDI messages
// that carry them to the plug-in.

const NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const NOTE_ON = 144;
const NOTE_OFF = 128;
const VELOCITY = 100;

// Note 60 is C4.
export function noteName(note) {
  return `${NAMES[((note % 12) + 12) % 12]}${Math.floor(note / 12) - 1}`;
}

// A note may be held by several presses at once (mouse and typing); each press plays it and
// each release releases it, and the key shows pressed while any press holds it.
export function createNotes(adapter) {
  const held = new Map();
  const send = (note, on) => adapter.scheduleEvents({
    type: "wam-midi",
    time: adapter.context.currentTime,
    data: { bytes: on ? [NOTE_ON, note, VELOCITY] : [NOTE_OFF, note, 0] },
  });
  return {
    press(note) {
      held.set(note, (held.get(note) ?? 0) + 1);
      send(note, true);
    },
    release(note) {
      const count = (held.get(note) ?? 0) - 1;
      if (count > 0) held.set(note, count);
      else held.delete(note);
      send(note, false);
    },
    isHeld: (note) => held.has(note),
  };
}
