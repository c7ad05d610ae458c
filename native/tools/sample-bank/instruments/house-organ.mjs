// House organ: the percussive organ of early-90s house, played at C3 as an organ bass. A few
// sine partials on harmonic drawbar ratios, each with a fast initial drop and a slower tail,
// a third-harmonic percussion that dies quickly, and a key click of filtered noise and a
// bright burst at the onset. A little saturation gives the sampled organ its edge.
import { Biquad, DecayingPartial, fadeIn, fadeOut, makeNoise, midiToHz, saturate } from '../dsp.mjs';

export function renderHouseOrgan(frameCount, sampleRate) {
    const root = midiToHz(48);
    const out = new Float64Array(frameCount);
    // ratio, level, fraction in the fast part, fast decay (s), slow decay (s)
    const drawbars = [
        [1, 1.0, 0.5, 0.1, 0.7],
        [2, 0.75, 0.55, 0.09, 0.5],
        [3, 0.5, 0.85, 0.05, 0.3],
        [4, 0.4, 0.6, 0.07, 0.35],
        [6, 0.2, 0.7, 0.05, 0.25],
        [8, 0.16, 0.75, 0.04, 0.2],
    ];
    const partials = drawbars.flatMap(([ratio, level, fast, fastDecay, slowDecay]) => [
        new DecayingPartial(root * ratio, level * fast, fastDecay, sampleRate),
        new DecayingPartial(root * ratio, level * (1 - fast), slowDecay, sampleRate),
    ]);
    const clickPartials = [10, 12, 16].map((ratio) => new DecayingPartial(root * ratio, 0.12, 0.008, sampleRate));
    const noise = makeNoise(0x0c6a0001);
    const clickBand = Biquad.bandpass(3000, 1.0, sampleRate);

    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        let y = 0;
        for (const p of partials) y += p.next();
        for (const p of clickPartials) y += p.next();
        y += 0.8 * clickBand.next(noise()) * Math.exp(-t / 0.004);
        out[i] = saturate(0.5 * y, 1.5);
    }
    fadeIn(out, Math.round(0.001 * sampleRate));
    fadeOut(out, Math.round(0.08 * sampleRate));
    return out;
}
