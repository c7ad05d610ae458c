// Page benchmark: the median time of one full redraw after a value change, as a refresh from
// the plug-in causes it (the redraw itself, then style and layout of the faceplate).
// Run with `npm run bench`; it prints the figures and needs the built faceplate.
import { launchFaceplate } from "../tests/support/faceplate.mjs";

const WARM_UP = 50;
const ROUNDS = 500;

const faceplate = await launchFaceplate();
try {
  const fp = await faceplate.open();
  const result = await fp.page.evaluate(([warmUp, rounds]) => {
    const element = document.querySelector(".korvane-gui");
    const face = element.shadowRoot.querySelector(".face");
    const redrawOnly = [];
    const withLayout = [];
    for (let i = 0; i < warmUp + rounds; i++) {
      // Alternate between two cutoffs so every round really changes what is drawn.
      const values = { cutoff: i % 2 ? 700 : 4200, resonance: (i % 10) / 10 };
      const start = performance.now();
      element.setValues(values);
      const drawn = performance.now();
      face.getBoundingClientRect(); // forces style recalculation and layout
      const laidOut = performance.now();
      if (i >= warmUp) {
        redrawOnly.push(drawn - start);
        withLayout.push(laidOut - start);
      }
    }
    const median = (list) => {
      const sorted = [...list].sort((a, b) => a - b);
      return sorted[Math.floor(sorted.length / 2)];
    };
    return { redraw: median(redrawOnly), redrawAndLayout: median(withLayout), rounds };
  }, [WARM_UP, ROUNDS]);
  await fp.close();
  console.log(`full redraw after a value change, median of ${result.rounds}:`);
  console.log(`  redraw list:                 ${result.redraw.toFixed(3)} ms`);
  console.log(`  redraw list, style, layout:  ${result.redrawAndLayout.toFixed(3)} ms`);
  console.log(result.redrawAndLayout < 4 ? "within the 4 ms budget" : "OVER the 4 ms budget");
} finally {
  await faceplate.close();
}
