// Playing from the computer keyboard: two rows of letters as a piano octave and a half, Z and X
// to move the on-screen keyboard by an octave.
import { clamp } from "./dom.js";
import { HIGHEST_BASE, LOWEST_BASE } from "./keyboard.js";

const NOTE_LETTERS = { a: 0, w: 1, s: 2, e: 3, d: 4, f: 5, t: 6, g: 7, y: 8, h: 9, u: 10, j: 11, k: 12, o: 13, l: 14 };
const TEXT_INPUT_TYPES = new Set(["text", "search", "number", "email", "url", "tel", "password"]);

function takesText(element) {
  if (!(element instanceof Element)) return false;
  if (element.tagName === "TEXTAREA" || element.isContentEditable) return true;
  // An input without a type, or with one the browser does not know, reports "text".
  return element.tagName === "INPUT" && TEXT_INPUT_TYPES.has(element.type);
}

// `target` receives the key events (the window, or the focusable faceplate element).
export function attachTyping(state, target, keyboard) {
  const typed = new Map(); // letter -> note it started

  target.addEventListener("keydown", (event) => {
    if (event.metaKey || event.ctrlKey || event.altKey) return;
    const origin = event.composedPath()[0];
    if (takesText(origin)) return;
    const letter = event.key.toLowerCase();
    const isNote = Object.hasOwn(NOTE_LETTERS, letter);
    if (!isNote && letter !== "z" && letter !== "x") return;
    // A focused menu would otherwise jump to an entry starting with the letter.
    if (origin instanceof Element && origin.tagName === "SELECT") event.preventDefault();
    if (event.repeat) return;
    if (!isNote) {
      state.keyboardBase = clamp(state.keyboardBase + (letter === "z" ? -12 : 12), LOWEST_BASE, HIGHEST_BASE);
    } else {
      if (typed.has(letter)) return;
      const note = state.keyboardBase + NOTE_LETTERS[letter];
      typed.set(letter, note);
      state.notes.press(note);
    }
    keyboard.redraw();
  });

  target.addEventListener("keyup", (event) => {
    const letter = event.key.toLowerCase();
    if (!typed.has(letter)) return;
    state.notes.release(typed.get(letter));
    typed.delete(letter);
    keyboard.redraw();
  });

  window.addEventListener("blur", () => {
    for (const note of typed.values()) state.notes.release(note);
    typed.clear();
    keyboard.redraw();
  });
}
