// The faceplate's module script: builds the whole faceplate from the panel description and
// talks to the plug-in only through the adapter it is given.
import { createBands } from "./bands.js";
import { h } from "./dom.js";
import { ensureFonts } from "./fonts.js";
import { createHeader } from "./header.js";
import { createKeyboard } from "./keyboard.js";
import { createModulationBand, markTargetKnobs } from "./modulation/band.js";
import { drawRings } from "./modulation/rings.js";
import { createSources } from "./modulation/sources.js";
import { createNotes } from "./notes.js";
import { createReadout } from "./readout.js";
import { createState } from "./state.js";
import { STYLE } from "./style.js";
import { attachTyping } from "./typing.js";

const START_BASE = 48; // C3

async function loadPanel() {
  const response = await fetch(new URL("./parameters.json", import.meta.url));
  if (!response.ok) throw new Error(`panel description: ${response.status}`);
  return response.json();
}

// A failed read leaves the page at its defaults.
async function readOrNothing(read) {
  try {
    return read ? await read() : null;
  } catch {
    return null;
  }
}

export async function createElement(plugin) {
  const adapter = plugin.audioNode;
  const panel = await loadPanel();
  ensureFonts();

  const host = document.createElement("div");
  host.className = "korvane-gui";
  const root = host.attachShadow({ mode: "open" });
  root.append(h("style", { text: STYLE }));

  const values = await readOrNothing(() => adapter.getParameterValues());
  const presetState = await readOrNothing(adapter.getPresetState && (() => adapter.getPresetState()));
  const state = createState(panel, adapter, values, presetState);
  const face = h("div", { class: "face" });
  Object.assign(state, {
    root,
    face,
    knobs: new Map(),
    readout: createReadout(),
    notes: createNotes(adapter),
    keyboardBase: START_BASE,
    modulationStatus: "",
    drawRings: (id, group, describe) => describe(null),
  });

  const sources = panel.modulation ? createSources(state) : [];
  if (panel.modulation) state.drawRings = (id, group, describe) => drawRings(state, sources, id, group, describe);

  face.append(createHeader(state), ...createBands(state));
  if (panel.modulation) face.append(createModulationBand(state, sources));
  const keyboard = createKeyboard(state);
  face.append(keyboard.hint, keyboard.board);
  markTargetKnobs(state, sources);

  const typesHere = document.documentElement.hasAttribute("data-korvane-keys");
  if (!typesHere) host.tabIndex = 0;
  attachTyping(state, typesHere ? window : host, keyboard);

  root.append(face);
  state.redraw();
  host.setValues = (updates, presetState) => state.refresh(updates, presetState);
  return host;
}
