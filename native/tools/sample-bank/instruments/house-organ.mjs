// House organ: the percussive organ of early-90s house, played at C3 as an organ bass. A few
// sine partials on harmonic drawbar ratios, each with a fast initial drop and a slower tail,
// a third-harmonic percussion that dies quickly, and a key click of filtered noise and a
// bright burst at the onset. Saturation gives the sampled organ its buzzing edge.
import {
    Biquad,
    DecayingPartial,
    compressPeaks,
    fadeIn,
    fadeOut,
    makeNoise,
    midiToHz,
    saturate,
} from '../dsp.mjs';

export function renderHouseOrgan(frameCount, sampleRate) {
    const root = midiToHz(48);
    // ratio, level, fraction in the fast part, fast decay (s), slow decay (s)
    const drawbars = [
        [1, 1.0, 0.45, 0.12, 0.8],
        [2, 0.8, 0.5, 0.1, 0.55],
        [3, 0.6, 0.85, 0.05, 0.3],
        [4, 0.45, 0.6, 0.07, 0.4],
        [5, 0.12, 0.7, 0.05, 0.3],
        [6, 0.25, 0.7, 0.05, 0.25],
        [8, 0.2, 0.75, 0.04, 0.2],
    ];
    const partials = drawbars.flatMap(([ratio, level, fast, fastDecay, slowDecay]) => [
        new DecayingPartial(root * ratio, level * fast, fastDecay, sampleRate),
        new DecayingPartial(root * ratio, level * (1 - fast), slowDecay, sampleRate),
    ]);
    const clickPartials = [10, 12, 16].map(
        (ratio) => new DecayingPartial(root * ratio, 0.12, 0.008, sampleRate),
    );
    const noise = makeNoise(0x0c6a0001);
    const clickBand = Biquad.bandpass(3000, 1.0, sampleRate);

    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        let y = 0;
        for (const p of partials) y += p.next();
        for (const p of clickPartials) y += p.next();
        y += 0.8 * clickBand.next(noise()) * Math.exp(-t / 0.004);
        out[i] = saturate(0.6 * y, 1.0);
    }
    compressPeaks(out, 1.3);
    fadeIn(out, Math.round(0.001 * sampleRate));
    fadeOut(out, Math.round(0.08 * sampleRate));
    return out;
}
