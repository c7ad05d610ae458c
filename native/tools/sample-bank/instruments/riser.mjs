// Riser: a C power chord of seven detuned saws per note rising two octaves over four seconds,
// ever faster, through a lowpass that opens from 250 Hz to 14 kHz, with highpassed noise
// climbing alongside, the detune widening and a tremolo that speeds up into the drop.
import {
    Saw,
    StateVariableFilter,
    centsToRatio,
    fadeIn,
    fadeOut,
    kTwoPi,
    makeNoise,
    makeRandom,
    midiToHz,
    saturate,
} from '../dsp.mjs';

export function renderRiser(frameCount, sampleRate) {
    const random = makeRandom(0x415e0001);
    const spread = [-1, -0.66, -0.33, 0, 0.33, 0.66, 1];
    const saws = [48, 55, 60].flatMap((key) =>
        spread.map((offset) => ({ saw: new Saw(random()), key, offset, increment: 0 })),
    );
    // The pitches glide slowly enough to be updated every 32 frames.
    const controlInterval = 32;
    const tone = new StateVariableFilter();
    const hiss = new StateVariableFilter();
    const noise = makeNoise(0x415e0002);
    const duration = frameCount / sampleRate;
    let tremoloPhase = 0;
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        const x = t / duration;
        if (i % controlInterval === 0) {
            const rise = 24 * Math.pow(x, 1.5);
            const detune = 12 + 30 * x;
            for (const v of saws) {
                v.increment = (midiToHz(v.key + rise) * centsToRatio(v.offset * detune)) / sampleRate;
            }
        }
        let sum = 0;
        for (const v of saws) sum += v.saw.next(v.increment);
        const cutoff = 250 * Math.pow(14000 / 250, Math.pow(x, 1.3));
        tone.next(sum / 7, cutoff, 1.4, sampleRate);
        hiss.next(noise(), 400 * Math.pow(20, x), 0.7, sampleRate);
        tremoloPhase += (2 + 14 * x * x) / sampleRate;
        const tremolo = 1 - 0.2 * x * (0.5 + 0.5 * Math.cos(kTwoPi * tremoloPhase));
        const level = 0.15 + 0.85 * Math.pow(x, 1.2);
        out[i] = saturate(level * tremolo * (tone.low + 0.5 * x * x * hiss.high), 1.3);
    }
    fadeIn(out, Math.round(0.02 * sampleRate));
    fadeOut(out, Math.round(0.025 * sampleRate));
    return out;
}
