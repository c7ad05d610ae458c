// Rave bell: two-operator FM at C5 with the modulator at 1.4 times the carrier (Chowning's
// inharmonic bell spectrum), the index falling so the strike is bright and the ring pure,
// doubled a few cents apart so the ring beats. A second pair an octave up with a 3.5 ratio
// adds the glassy strike, and the whole rings for the full length.
import { centsToRatio, fadeIn, fadeOut, kTwoPi, midiToHz, saturate } from '../dsp.mjs';

export function renderRaveBell(frameCount, sampleRate) {
    const root = midiToHz(72);
    const voices = [
        { carrier: root * centsToRatio(-3), ratio: 1.4, index: 5, indexDecay: 0.3, indexFloor: 0.9, level: 0.5, decay: 0.75 },
        { carrier: root * centsToRatio(3), ratio: 1.4, index: 5, indexDecay: 0.3, indexFloor: 0.9, level: 0.5, decay: 0.75 },
        { carrier: 2 * root, ratio: 3.5, index: 3, indexDecay: 0.08, indexFloor: 0.2, level: 0.25, decay: 0.25 },
    ];
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        let y = 0;
        for (const v of voices) {
            const index = v.indexFloor + v.index * Math.exp(-t / v.indexDecay);
            const modulator = Math.sin(kTwoPi * v.carrier * v.ratio * t);
            y += v.level * Math.exp(-t / v.decay) * Math.sin(kTwoPi * v.carrier * t + index * modulator);
        }
        out[i] = saturate(y, 0.8);
    }
    fadeIn(out, Math.round(0.001 * sampleRate));
    fadeOut(out, Math.round(0.3 * sampleRate));
    return out;
}
