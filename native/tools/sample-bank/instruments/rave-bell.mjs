// Rave bell: two-operator FM at C5 with the modulator at 1.4 times the carrier (Chowning's
// inharmonic bell spectrum), the index falling so the strike is bright and the ring pure,
// doubled a few cents apart so the ring beats. A second pair an octave up with a 3.5 ratio
// adds the glassy strike, and the whole rings for the full length.
import { centsToRatio, compressPeaks, fadeIn, fadeOut, kTwoPi, midiToHz } from '../dsp.mjs';

export function renderRaveBell(frameCount, sampleRate) {
    const root = midiToHz(72);
    // carrier (Hz), modulator ratio, index at the strike, its decay (s), index it settles at,
    // level, decay of the level (s)
    const voices = [
        [root * centsToRatio(-2), 1.4, 5, 0.3, 0.5, 0.6, 0.8],
        [root * centsToRatio(2), 1.4, 4, 0.25, 0.5, 0.35, 0.7],
        [2 * root, 3.5, 3, 0.08, 0.2, 0.25, 0.25],
    ].map(([carrier, ratio, index, indexDecay, indexFloor, level, decay]) => ({
        carrier, ratio, index, indexDecay, indexFloor, level, decay,
    }));
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        let y = 0;
        for (const v of voices) {
            const index = v.indexFloor + v.index * Math.exp(-t / v.indexDecay);
            const modulator = Math.sin(kTwoPi * v.carrier * v.ratio * t);
            y += v.level * Math.exp(-t / v.decay) * Math.sin(kTwoPi * v.carrier * t + index * modulator);
        }
        out[i] = y;
    }
    compressPeaks(out, 1.0);
    fadeIn(out, Math.round(0.001 * sampleRate));
    fadeOut(out, Math.round(0.3 * sampleRate));
    return out;
}
