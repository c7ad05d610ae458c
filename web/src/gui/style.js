// The faceplate's style sheet, inside its shadow root. The font faces themselves are declared
// by the shell page (or the web-font link), since shadow roots cannot declare them.
export const STYLE = `
:host { display: block; }

.face {
  --orange: #e57c1a;
  --orange-deep: #c96206;
  --orange-light: #f2a04e;
  --blue: #0d2f86;
  --blue-bright: #1f5fe0;
  --cream: #ffe6c4;
  --lcd: #071a4a;
  --ink: #9fd4ff;
  --panel: linear-gradient(180deg, #3f4249, #303237);
  --panel-ink: #c9ccd3;
  --panel-dim: #8d919b;
  --panel-well: #24262b;
  --panel-edge: #15161a;
  --glass: radial-gradient(ellipse at 50% 40%, #0d2260, #060d26);
  --mod-lfo1: #fff6e6;
  --mod-lfo2: #7fd8ff;
  --mod-macro: #4d86ff;
  --small: 'Press Start 2P', monospace;
  --values: 'VT323', monospace;

  position: relative;
  box-sizing: border-box;
  width: 100%;
  max-width: 980px;
  margin: 0 auto;
  padding: 8px 14px 12px;
  border-radius: 10px;
  background:
    repeating-linear-gradient(90deg, rgba(90, 40, 0, 0.07) 0 1px, transparent 1px 3px),
    linear-gradient(180deg, var(--orange-light), var(--orange) 22%, var(--orange-deep));
  box-shadow: inset 0 1px 0 rgba(255, 236, 200, 0.7), inset 0 -2px 0 rgba(90, 36, 0, 0.35),
    0 6px 18px rgba(0, 0, 0, 0.55);
  color: var(--blue);
  font-family: var(--values);
  font-size: 16px;
  line-height: 1;
  user-select: none;
  -webkit-user-select: none;
}
.face *, .face *::before, .face *::after { box-sizing: border-box; }
.face[data-mod-drag], .face[data-mod-drag] * { cursor: grabbing !important; }
[hidden] { display: none !important; }

button, select, input { font: inherit; color: inherit; margin: 0; }
button { cursor: pointer; }
select { cursor: pointer; }
:focus { outline: none; }
:focus-visible { outline: 1px dashed var(--ink); outline-offset: 2px; }

/* Header strip */
.header {
  display: flex;
  align-items: center;
  gap: 12px;
  height: 50px;
  padding-bottom: 6px;
  border-bottom: 3px solid var(--blue);
}
.badge {
  padding: 6px 14px 5px 12px;
  border-radius: 6px;
  background: linear-gradient(180deg, var(--blue-bright), var(--blue) 70%);
  box-shadow: 0 0 0 2px var(--cream), 0 0 0 3px var(--blue), 0 3px 6px rgba(0, 0, 0, 0.35);
  color: var(--cream);
  font-family: 'Orbitron', sans-serif;
  font-weight: 900;
  font-style: italic;
  font-size: 19px;
  letter-spacing: 0.06em;
  text-shadow: 0 1px 0 rgba(0, 0, 0, 0.5);
}
.tagline {
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.22em;
  text-transform: uppercase;
  white-space: nowrap;
}
.stripes {
  flex: 1 1 200px;
  min-width: 40px;
  max-width: 200px;
  height: 18px;
  background: repeating-linear-gradient(-60deg, var(--blue) 0 5px, transparent 5px 11px);
  opacity: 0.9;
}
.display {
  position: relative;
  margin-left: auto;
  padding: 4px 6px 5px;
  border-radius: 5px;
  background: var(--glass);
  box-shadow: inset 0 0 0 1px #000, inset 0 2px 6px rgba(0, 0, 0, 0.8), 0 0 0 2px var(--blue), 0 1px 0 3px rgba(255, 220, 170, 0.4);
}
.display-caption {
  margin: 0 0 3px 24px;
  color: var(--ink);
  opacity: 0.7;
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.2em;
  text-transform: uppercase;
}
.picker { display: flex; align-items: center; gap: 2px; }
.preset-step, .preset-menu {
  height: 22px;
  border: 1px solid #1b3a8c;
  background: rgba(7, 26, 74, 0.9);
  color: var(--ink);
  font-size: 19px;
  text-shadow: 0 0 4px rgba(111, 184, 255, 0.7);
}
.preset-step { width: 22px; padding: 0; border-radius: 3px; }
.preset-step:hover { background: #0d2d7a; }
.preset-menu {
  /* Room for the longest preset name with its edited mark, clear of the drawn arrow. */
  width: 240px;
  padding: 0 16px 0 4px;
  border-radius: 3px;
  appearance: none;
  -webkit-appearance: none;
  background-image: linear-gradient(45deg, transparent 50%, var(--ink) 50%), linear-gradient(135deg, var(--ink) 50%, transparent 50%);
  background-position: calc(100% - 10px) 50%, calc(100% - 6px) 50%;
  background-size: 4px 4px;
  background-repeat: no-repeat;
}
.preset-menu option, .preset-menu optgroup { background: var(--lcd); color: var(--ink); }
.readout {
  position: absolute;
  inset: 0;
  display: flex;
  align-items: center;
  justify-content: center;
  border-radius: 5px;
  background: var(--glass);
  color: var(--ink);
  font-size: 21px;
  letter-spacing: 0.04em;
  text-shadow: 0 0 6px rgba(111, 184, 255, 0.8);
  white-space: nowrap;
}

/* Bands and panels */
.band { display: grid; gap: 5px; margin-top: 5px; }
.mod-band { grid-template-columns: 1.1fr 1fr 1fr; }
.panel {
  display: flex;
  flex-direction: column;
  min-width: 0;
  border-radius: 6px;
  background: var(--panel);
  box-shadow: inset 0 1px 0 rgba(255, 255, 255, 0.09), 0 0 0 1px rgba(60, 24, 0, 0.55), 0 2px 3px rgba(60, 24, 0, 0.4);
  color: var(--panel-ink);
}
.panel-heading {
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 8px;
  height: 19px;
  padding: 0 7px 0 8px;
  border-radius: 6px 6px 0 0;
  background: linear-gradient(180deg, #222328, #1a1b1f);
  border-bottom: 1px solid #0e0f12;
}
.panel-title {
  margin: 0;
  color: var(--orange-light);
  font-family: var(--small);
  font-size: 8px;
  font-weight: normal;
  letter-spacing: 0.18em;
  text-transform: uppercase;
  white-space: nowrap;
}
.panel-body {
  display: flex;
  flex: 1;
  flex-direction: column;
  gap: 5px;
  padding: 5px 7px 5px;
}
.cell-row { display: flex; flex: 1; align-items: center; gap: 8px; }
.choices { display: flex; flex-direction: column; gap: 5px; }
.choices.wrap { flex-flow: row wrap; max-width: 220px; column-gap: 8px; }
.knobs { display: flex; flex: 1; justify-content: space-around; align-items: flex-end; gap: 2px; }

.caption {
  margin-bottom: 4px;
  color: var(--panel-ink);
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.14em;
  text-transform: uppercase;
  white-space: nowrap;
}

/* Switches */
.switch {
  display: flex;
  align-items: center;
  gap: 6px;
  padding: 0;
  border: 0;
  background: none;
  color: var(--panel-dim);
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.14em;
  text-transform: uppercase;
}
.switch-light {
  width: 12px;
  height: 12px;
  border: 1px solid var(--panel-edge);
  border-radius: 2px;
  background: linear-gradient(180deg, #1b2233, #2a3142);
  box-shadow: inset 0 1px 2px rgba(0, 0, 0, 0.8);
}
.switch[aria-checked="true"] { color: var(--ink); }
.switch[aria-checked="true"] .switch-light {
  border-color: #2d6fc0;
  background: #6fb8ff;
  box-shadow: 0 0 6px 1px rgba(111, 184, 255, 0.85), inset 0 0 2px #e6f4ff;
}

/* Choice buttons and menus */
.choice-buttons { display: flex; }
.choice-buttons button {
  min-width: 30px;
  height: 21px;
  padding: 0 6px;
  border: 1px solid var(--panel-edge);
  border-left-width: 0;
  background: linear-gradient(180deg, #2c2e34, var(--panel-well));
  color: var(--panel-ink);
  font-size: 16px;
  box-shadow: inset 0 1px 0 rgba(255, 255, 255, 0.06);
}
.choice-buttons button:first-child { border-left-width: 1px; border-radius: 3px 0 0 3px; }
.choice-buttons button:last-child { border-radius: 0 3px 3px 0; }
.choice-buttons button[aria-checked="true"] {
  background: linear-gradient(180deg, var(--orange-light), var(--orange) 55%, var(--orange-deep));
  color: #2a1400;
  box-shadow: 0 0 6px rgba(229, 124, 26, 0.55), inset 0 1px 0 rgba(255, 230, 190, 0.6);
}
.menu, .add-target {
  height: 21px;
  padding: 0 17px 0 3px;
  border: 1px solid var(--panel-edge);
  border-radius: 3px;
  /* The arrow is drawn here, not by the browser: one that draws menus in its system's own look
     (WebKitGTK on Linux) ignores the menu's colours otherwise. */
  appearance: none;
  -webkit-appearance: none;
  background:
    linear-gradient(45deg, transparent 50%, var(--panel-ink) 50%) calc(100% - 9px) 50% / 4px 4px no-repeat,
    linear-gradient(135deg, var(--panel-ink) 50%, transparent 50%) calc(100% - 5px) 50% / 4px 4px no-repeat,
    var(--panel-well);
  color: var(--panel-ink);
  font-size: 16px;
  box-shadow: inset 0 1px 3px rgba(0, 0, 0, 0.6);
}
.menu option, .menu optgroup, .add-target option, .add-target optgroup { background: var(--panel-well); color: var(--panel-ink); }

/* Knobs */
.knob { display: flex; flex-direction: column; align-items: center; width: 58px; --cap: 40px; }
.knob.big { width: 72px; --cap: 54px; }
.knob-well { position: relative; width: var(--cap); height: var(--cap); margin-top: 9px; }
.knob.big .knob-well { margin-top: 10px; }
.knob-dial {
  position: absolute;
  left: -21%;
  top: -21%;
  width: 142%;
  height: 142%;
  z-index: 2;
  overflow: visible;
  pointer-events: none;
}
.knob-track { fill: none; stroke: #1a1b1f; stroke-width: 3.5; stroke-linecap: round; }
.knob-arc {
  fill: none;
  stroke: var(--orange);
  stroke-width: 3.5;
  stroke-linecap: round;
  filter: drop-shadow(0 0 1.5px rgba(229, 124, 26, 0.9));
}
.ring { fill: none; stroke-width: 3; stroke-linecap: round; opacity: 0.95; }
.knob-cap {
  position: absolute;
  inset: 0;
  border-radius: 50%;
  background:
    radial-gradient(circle at 50% 50%, #2a2c31 0 52%, transparent 53%),
    conic-gradient(from 0deg, #5b5f68, #2b2d32, #5b5f68, #2b2d32, #5b5f68, #2b2d32, #5b5f68);
  box-shadow: 0 0 0 1px var(--panel-edge), 0 3px 4px rgba(0, 0, 0, 0.6), inset 0 1px 1px rgba(255, 255, 255, 0.25);
  cursor: ns-resize;
  touch-action: none;
}
.knob-cap::after {
  content: "";
  position: absolute;
  inset: 18%;
  border-radius: 50%;
  background: radial-gradient(circle at 40% 30%, #4a4d55, #24262b 70%);
  box-shadow: inset 0 1px 0 rgba(255, 255, 255, 0.12);
}
.knob-pointer {
  position: absolute;
  z-index: 1;
  left: calc(50% - 1.5px);
  top: 3px;
  width: 3px;
  height: 34%;
  border-radius: 2px;
  background: var(--orange);
  box-shadow: 0 0 4px rgba(242, 160, 78, 0.9);
}
.knob-caption {
  display: flex;
  align-items: center;
  justify-content: center;
  min-width: 100%;
  height: 15px;
  margin-top: 9px;
  padding: 0 2px;
  border-radius: 2px;
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.02em;
  text-transform: uppercase;
  white-space: nowrap;
}
.knob.big .knob-caption { margin-top: 11px; }
.knob-caption.showing-value {
  background: var(--lcd);
  color: var(--ink);
  font-family: var(--values);
  font-size: 16px;
  letter-spacing: 0;
  text-transform: none;
  box-shadow: inset 0 0 0 1px #000;
}
.face[data-mod-drag="lfo"] .knob[data-mod-lfo] .knob-cap,
.face[data-mod-drag="macro"] .knob[data-mod-macro] .knob-cap {
  box-shadow: 0 0 0 2px #fff, 0 0 12px 4px rgba(255, 255, 255, 0.75);
}

/* Screens */
.screen {
  border-radius: 4px;
  background: var(--glass);
  box-shadow: inset 0 0 0 1px #000, inset 0 2px 8px rgba(0, 0, 0, 0.85);
  overflow: hidden;
}
.screen-picture { display: block; width: 100%; height: auto; }
.screen-grid { fill: none; stroke: #1f3f8f; stroke-width: 1; }
.screen-line { fill: none; stroke: #9fd4ff; stroke-width: 2; stroke-linejoin: round; }

/* Modulation band */
.macro-cells { display: flex; justify-content: space-around; }
.macro-cell { display: flex; flex-direction: column; align-items: center; gap: 3px; }
.macro-tools, .lfo-tools { display: flex; align-items: center; gap: 4px; }
.grip {
  display: inline-flex;
  width: 18px;
  height: 18px;
  border-radius: 50%;
  background: radial-gradient(circle, #2a2c31, #16171b);
  box-shadow: 0 0 0 1px var(--panel-edge), inset 0 1px 0 rgba(255, 255, 255, 0.12);
  cursor: grab;
  touch-action: none;
}
.grip svg { width: 18px; height: 18px; }
.grip-ticks { fill: none; stroke-width: 1.4; stroke-linecap: round; }
.tone-macro { --tone: var(--mod-macro); }
.tone-lfo1 { --tone: var(--mod-lfo1); }
.tone-lfo2 { --tone: var(--mod-lfo2); }
.grip-disc { fill: var(--tone); }
.grip-ticks { stroke: var(--tone); }
.targets-button {
  min-width: 22px;
  height: 18px;
  padding: 0 5px;
  border: 1px solid var(--panel-edge);
  border-radius: 3px;
  background: var(--panel-well);
  color: var(--panel-ink);
  font-size: 16px;
  line-height: 1;
}
.targets-button.open {
  background: linear-gradient(180deg, var(--orange-light), var(--orange));
  color: #2a1400;
}
.drag-tag {
  position: fixed;
  z-index: 10;
  padding: 2px 8px;
  border-radius: 9px;
  pointer-events: none;
  font-size: 16px;
  white-space: nowrap;
  box-shadow: 0 2px 6px rgba(0, 0, 0, 0.5);
}
.drag-tag.tone-lfo1 { background: var(--cream); color: var(--blue); }
.drag-tag.tone-lfo2 { background: var(--mod-lfo2); color: #06122e; }
.drag-tag.tone-macro { background: var(--mod-macro); color: #fff; }

.target-list {
  display: flex;
  flex-direction: column;
  gap: 3px;
  padding: 5px 6px;
  border-radius: 4px;
  border-left: 3px solid var(--tone);
  background: rgba(12, 13, 16, 0.45);
  box-shadow: inset 0 1px 3px rgba(0, 0, 0, 0.6);
}
.target-row { display: grid; grid-template-columns: 1fr 92px 40px 18px; align-items: center; gap: 6px; }
.target-name { overflow: hidden; font-size: 16px; text-overflow: ellipsis; white-space: nowrap; }
.amount { color: var(--ink); font-size: 16px; text-align: right; }
.no-targets { margin: 0; color: var(--panel-dim); font-size: 16px; }
.remove {
  width: 18px;
  height: 16px;
  padding: 0;
  border: 1px solid var(--panel-edge);
  border-radius: 3px;
  background: var(--panel-well);
  color: var(--panel-ink);
  font-size: 16px;
  line-height: 1;
}
.add-target { align-self: flex-start; }
.add-target:disabled { opacity: 0.6; cursor: default; }
.depth {
  width: 100%;
  height: 14px;
  background: transparent;
  appearance: none;
  -webkit-appearance: none;
}
.depth::-webkit-slider-runnable-track { height: 4px; border-radius: 2px; background: #15161a; box-shadow: inset 0 0 0 1px #000; }
.depth::-webkit-slider-thumb {
  width: 9px;
  height: 13px;
  margin-top: -4.5px;
  border-radius: 2px;
  background: var(--orange-light);
  box-shadow: 0 0 0 1px #5a2a00;
  -webkit-appearance: none;
}
.mod-status {
  margin-top: 4px;
  padding: 3px 8px;
  border-radius: 3px;
  background: var(--lcd);
  color: var(--ink);
  font-size: 17px;
}

.lfo-row { display: flex; align-items: flex-start; gap: 14px; }
.lfo-stack { display: flex; flex-direction: column; gap: 5px; }
.shape-picker { display: flex; }
.shape-box {
  display: flex;
  align-items: center;
  width: 46px;
  height: 21px;
  padding: 1px 2px;
  border: 1px solid var(--panel-edge);
  border-right: 0;
  border-radius: 3px 0 0 3px;
  background: var(--glass);
}
.shape-picture { width: 100%; height: 100%; }
.shape-line { fill: none; stroke: var(--ink); stroke-width: 1.6; stroke-linejoin: round; }
.shape-picker .menu { border-radius: 0 3px 3px 0; width: 88px; }
.lfo-row > .choice .menu { width: 70px; }
.lfo-speed { margin-top: -8px; }
.scope { position: relative; }
.scope-picture {
  display: block;
  width: 100%;
  height: 26px;
  border-radius: 3px;
  background: var(--glass);
  box-shadow: inset 0 0 0 1px #000;
}
.scope-beats { fill: none; stroke: #1f3f8f; stroke-width: 1; vector-effect: non-scaling-stroke; }
.scope-wave { fill: none; stroke: var(--ink); stroke-width: 1.5; stroke-linejoin: round; vector-effect: non-scaling-stroke; }
.scope-caption {
  position: absolute;
  right: 3px;
  top: 3px;
  padding: 2px 3px;
  border-radius: 2px;
  background: rgba(6, 13, 38, 0.85);
  color: var(--ink);
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.12em;
  text-transform: uppercase;
}

/* Keyboard */
.keys-hint {
  margin: 7px 2px 5px;
  font-family: var(--small);
  font-size: 8px;
  letter-spacing: 0.14em;
  text-transform: uppercase;
}
.keys {
  position: relative;
  height: 104px;
  border-radius: 4px;
  background: #15161a;
  box-shadow: inset 0 3px 6px rgba(0, 0, 0, 0.8), 0 0 0 2px rgba(60, 24, 0, 0.5);
  overflow: hidden;
  touch-action: none;
}
.key { position: absolute; top: 0; cursor: pointer; }
.key.white {
  height: 100%;
  border-right: 1px solid #8e9096;
  border-radius: 0 0 5px 5px;
  background: linear-gradient(180deg, #c9cbd0, #eceef1 12%, #e1e3e7 85%, #c2c4c9);
  box-shadow: inset 0 -4px 0 #b3b5ba;
}
.key.black {
  z-index: 1;
  height: 60%;
  border-radius: 0 0 3px 3px;
  background: linear-gradient(180deg, #1a1b1f, #2e3035 85%, #3c3e44);
  box-shadow: inset 0 -3px 0 #0c0d10, 0 2px 3px rgba(0, 0, 0, 0.6);
}
.key.pressed { transform: translateY(1px); }
.key.white.pressed { box-shadow: inset 0 -2px 0 #b3b5ba, inset 0 0 14px 2px var(--blue-bright); }
.key.black.pressed { box-shadow: inset 0 -1px 0 #0c0d10, inset 0 0 10px 2px var(--blue-bright); }
`;
