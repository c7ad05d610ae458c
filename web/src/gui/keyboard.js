// The on-screen keyboard, four octaves from the base note, and the hint line above it.
import { h, setAttr, setClass, setText } from "./dom.js";
import { noteName } from "./notes.js";

export const KEY_SPAN = 48; // semitones from the lowest to the highest key
export const LOWEST_BASE = 24;
export const HIGHEST_BASE = 72;
const WHITE_KEYS = 29;
const BLACK_WIDTH = 0.6; // of a white key
// Black keys by semitone, with the side they lean to (by 14 % of their width), as on a piano.
const BLACK_KEY_LEAN = { 1: -1, 3: 1, 6: -1, 8: 0, 10: 1 };
const LEAN = 0.14;

const percent = (whiteKeys) => `${((whiteKeys / WHITE_KEYS) * 100).toFixed(4)}%`;

export function createKeyboard(state) {
  const keys = [];
  let whiteIndex = 0;
  for (let offset = 0; offset <= KEY_SPAN; offset++) {
    const lean = BLACK_KEY_LEAN[offset % 12];
    const black = lean !== undefined;
    const key = h("div", { class: black ? "key black" : "key white", role: "button" });
    if (black) {
      key.style.left = percent(whiteIndex - BLACK_WIDTH / 2 + lean * LEAN * BLACK_WIDTH);
      key.style.width = percent(BLACK_WIDTH);
    } else {
      key.style.left = percent(whiteIndex);
      key.style.width = percent(1);
      whiteIndex++;
    }
    keys.push({ element: key, offset });
  }

  // Each pointer releases the note it started, even when the octave changed meanwhile.
  const pointerNotes = new Map();
  for (const { element, offset } of keys) {
    element.addEventListener("pointerdown", (event) => {
      if (event.button !== 0 || pointerNotes.has(event.pointerId)) return;
      event.preventDefault();
      element.setPointerCapture(event.pointerId);
      const note = state.keyboardBase + offset;
      pointerNotes.set(event.pointerId, note);
      state.notes.press(note);
      redraw();
    });
    const release = (event) => {
      if (!pointerNotes.has(event.pointerId)) return;
      state.notes.release(pointerNotes.get(event.pointerId));
      pointerNotes.delete(event.pointerId);
      redraw();
    };
    element.addEventListener("pointerup", release);
    element.addEventListener("pointercancel", release);
    element.addEventListener("lostpointercapture", release);
  }

  const hint = h("div", { class: "keys-hint" });
  const board = h("div", { class: "keys", role: "group", "aria-label": "Keys" },
    ...keys.filter((key) => key.element.classList.contains("white")).map((key) => key.element),
    ...keys.filter((key) => key.element.classList.contains("black")).map((key) => key.element));

  function redraw() {
    const base = state.keyboardBase;
    setText(hint, `Keys ${noteName(base)} to ${noteName(base + KEY_SPAN)}. Type A to K to play, Z and X for the octave`);
    for (const { element, offset } of keys) {
      setAttr(element, "aria-label", `Play ${noteName(base + offset)}`);
      setClass(element, "pressed", state.notes.isHeld(base + offset));
    }
  }
  state.onRedraw(redraw);
  return { hint, board, redraw };
}
