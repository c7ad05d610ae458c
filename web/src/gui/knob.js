// A knob: a cap turning through 270 degrees, the value arc round it, modulation rings outside,
// and a caption that shows the value while the knob is hovered, focused or dragged.
import { capRotation, dialArc, VALUE_ARC_RADIUS } from "./dial.js";
import { clamp, h, setAttr, setClass, setText, svg } from "./dom.js";
import { formatValue } from "./format.js";
import { positionOf, valueAt } from "./taper.js";

const DRAG_PIXELS = 160; // upward movement that sweeps the whole travel
const SMALLEST_ARC = 0.005;
const KEY_STEPS = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };

// `caption` gives the knob's caption (it may change, as macro names do); `display` is the
// control as formatted (the LFO speed knobs format differently from their control).
export function createKnob(state, control, { caption, big = false, display = control }) {
  const id = control.id;
  const track = svg("path", { class: "knob-track", d: dialArc(VALUE_ARC_RADIUS, 0, 1) });
  const arc = svg("path", { class: "knob-arc" });
  const rings = svg("g", { class: "knob-rings" });
  const dial = svg("svg", { class: "knob-dial", viewBox: "0 0 100 100", "aria-hidden": "true" }, track, arc, rings);
  const cap = h("div", {
    class: "knob-cap",
    role: "slider",
    tabindex: "0",
    "aria-valuemin": String(control.min),
    "aria-valuemax": String(control.max),
  }, h("span", { class: "knob-pointer" }));
  const captionLine = h("div", { class: "knob-caption" });
  const element = h("div", { class: big ? "knob big" : "knob", "data-mod-knob": id },
    h("div", { class: "knob-well" }, dial, cap), captionLine);

  let dragging = false;
  let keyboardMode = false;
  let hovered = false;
  let dragStartY = 0;
  let dragStartPosition = 0;

  const position = () => clamp(positionOf(control, state.value(id)), 0, 1);
  const text = () => formatValue(display, state.value(id));
  const change = (value, held) => {
    if (value !== state.value(id)) state.set({ [id]: value });
    state.readout.show(caption(), text(), held);
  };

  function redraw() {
    const p = position();
    const shownText = text();
    const name = caption();
    cap.style.transform = `rotate(${capRotation(p).toFixed(2)}deg)`;
    setAttr(arc, "d", p > SMALLEST_ARC ? dialArc(VALUE_ARC_RADIUS, 0, p) : null);
    setAttr(cap, "aria-label", name);
    setAttr(cap, "aria-valuenow", String(state.value(id)));
    setAttr(cap, "aria-valuetext", shownText);
    const showValue = hovered || keyboardMode || dragging;
    setText(captionLine, showValue ? shownText : name);
    setClass(captionLine, "showing-value", showValue);
    state.drawRings(id, rings, (description) => {
      setAttr(element, "title", description);
      setAttr(cap, "aria-description", description);
    });
  }

  cap.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    keyboardMode = false;
    dragging = true;
    dragStartY = event.clientY;
    dragStartPosition = position();
    cap.setPointerCapture(event.pointerId);
    state.beginGesture(id);
    redraw();
  });
  cap.addEventListener("pointermove", (event) => {
    if (!dragging) return;
    change(valueAt(control, dragStartPosition + (dragStartY - event.clientY) / DRAG_PIXELS), true);
  });
  const endDrag = () => {
    if (!dragging) return;
    dragging = false;
    state.endGesture(id);
    if (!keyboardMode) state.readout.hideLater();
    redraw();
  };
  cap.addEventListener("pointerup", endDrag);
  cap.addEventListener("pointercancel", endDrag);
  cap.addEventListener("lostpointercapture", endDrag);
  cap.addEventListener("dblclick", () => change(control.default, false));

  cap.addEventListener("keydown", (event) => {
    const direction = KEY_STEPS[event.key];
    if (!direction) return;
    event.preventDefault();
    keyboardMode = true;
    const step = control.type === "int"
      ? 1 / Math.max(1, control.max - control.min)
      : event.shiftKey ? 0.1 : 0.02;
    change(valueAt(control, position() + direction * step), true);
    redraw();
  });
  cap.addEventListener("focus", () => {
    if (!cap.matches(":focus-visible")) return;
    keyboardMode = true;
    state.readout.show(caption(), text(), true);
    redraw();
  });
  cap.addEventListener("blur", () => {
    keyboardMode = false;
    state.readout.hideLater();
    redraw();
  });
  element.addEventListener("pointerenter", () => {
    hovered = true;
    redraw();
  });
  element.addEventListener("pointerleave", () => {
    hovered = false;
    redraw();
  });

  state.knobs.set(id, element);
  state.onRedraw(redraw);
  return element;
}
