// A source's grip: dragged onto a knob, it connects the source to that knob's control.
import { h, setAttr, svg } from "../dom.js";
import { assignTarget } from "./sources.js";

const TAG_OFFSET = 10; // px right of and below the pointer

function gripPicture() {
  return svg("svg", { viewBox: "0 0 18 18", "aria-hidden": "true" },
    svg("circle", { class: "grip-disc", cx: "9", cy: "9", r: "4.5" }),
    svg("path", { class: "grip-ticks", d: "M9,0.5 V3 M9,15 V17.5 M0.5,9 H3 M15,9 H17.5" }));
}

// `onAssigned` opens the source's target list after a successful drop.
export function createGrip(state, source, onAssigned) {
  const grip = h("span", { class: `grip tone-${source.tone}` }, gripPicture());
  let tag = null;

  const moveTag = (event) => {
    tag.style.left = `${event.clientX + TAG_OFFSET}px`;
    tag.style.top = `${event.clientY + TAG_OFFSET}px`;
  };
  const endDrag = () => {
    if (!tag) return false;
    tag.remove();
    tag = null;
    delete state.face.dataset.modDrag;
    return true;
  };

  grip.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    grip.setPointerCapture(event.pointerId);
    state.modulationStatus = "";
    tag = h("div", { class: `drag-tag tone-${source.tone}`, text: source.name() });
    moveTag(event);
    state.face.append(tag);
    state.face.dataset.modDrag = source.kind;
    state.redraw();
  });
  grip.addEventListener("pointermove", (event) => {
    if (tag) moveTag(event);
  });
  grip.addEventListener("pointerup", (event) => {
    if (!endDrag()) return;
    const knob = state.root.elementFromPoint(event.clientX, event.clientY)?.closest("[data-mod-knob]");
    if (!knob) return;
    const number = source.targets.findIndex((target) => target.knob === knob.dataset.modKnob) + 1;
    if (number > 0 && assignTarget(state, source, number)) onAssigned();
  });
  grip.addEventListener("pointercancel", endDrag);
  grip.addEventListener("lostpointercapture", endDrag);

  state.onRedraw(() => setAttr(grip, "title", `Drag onto a knob to modulate it with ${source.name()}`));
  return grip;
}
