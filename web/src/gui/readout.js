// The value readout that covers the preset display while a knob is being changed.
import { h } from "./dom.js";

const HIDE_AFTER_MS = 1000;

export function createReadout() {
  const element = h("div", { class: "readout", "aria-hidden": "true", hidden: true });
  let hideTimer = null;

  const cancelHide = () => {
    clearTimeout(hideTimer);
    hideTimer = null;
  };
  const hideLater = () => {
    cancelHide();
    hideTimer = setTimeout(() => {
      hideTimer = null;
      element.hidden = true;
    }, HIDE_AFTER_MS);
  };

  return {
    element,
    // Shows "CAPTION value"; held while a drag or keyboard mode lasts, else hidden a second
    // after the last change.
    show(caption, text, held) {
      element.textContent = `${caption.toUpperCase()} ${text}`;
      element.hidden = false;
      if (held) cancelHide();
      else hideLater();
    },
    hideLater,
  };
}
