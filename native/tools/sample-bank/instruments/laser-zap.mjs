// Laser zap: a fast downward pitch sweep. An FM pair whose pitch falls exponentially from
// about 4 kHz towards 90 Hz, its index falling with it so the zap starts buzzing and ends
// round, over a square an octave below for body.
import { Square, fadeIn, fadeOut, kTwoPi, saturate } from '../dsp.mjs';

export function renderLaserZap(frameCount, sampleRate) {
    const square = new Square(0);
    let phase = 0;
    let modulatorPhase = 0;
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        const hz = 90 + 4000 * Math.exp(-t / 0.06);
        // Capped so that the strong sidebands (about index + 1 of them, 2.01 hz apart) stay
        // below 20 kHz instead of folding back from the Nyquist frequency.
        const index = Math.min(0.6 + 2.5 * Math.exp(-t / 0.08), 20000 / (2.01 * hz) - 1);
        const fm = Math.sin(kTwoPi * phase + index * Math.sin(kTwoPi * modulatorPhase));
        const y = fm + 0.35 * square.next(hz / 2 / sampleRate);
        phase += hz / sampleRate;
        phase -= Math.floor(phase);
        modulatorPhase += (2.01 * hz) / sampleRate;
        modulatorPhase -= Math.floor(modulatorPhase);
        out[i] = saturate(y * Math.exp(-t / 0.11), 1.2);
    }
    fadeIn(out, Math.round(0.0005 * sampleRate));
    fadeOut(out, Math.round(0.06 * sampleRate));
    return out;
}
