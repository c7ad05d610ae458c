// Piano stab: a C minor seventh chord struck hard, the rave piano. Each note is two or three
// slightly mistuned strings; each string a set of stiff-string partials (f_n = n f0
// sqrt(1 + B n^2), so the upper partials run sharp) with the spectrum of a hammer striking about an
// eighth of the way along and decay rates that grow with frequency, in a fast prompt part and
// a slower aftersound. A short felt thump starts each note.
import {
    Biquad,
    DecayingPartial,
    centsToRatio,
    compressPeaks,
    fadeIn,
    fadeOut,
    makeNoise,
    makeRandom,
    midiToHz,
} from '../dsp.mjs';

export function renderPianoStab(frameCount, sampleRate) {
    const random = makeRandom(0x91a40001);
    const partials = [];
    for (const key of [48, 60, 63, 67, 70]) {
        const f0 = midiToHz(key);
        const inharmonicity = 0.00025 * Math.pow(2, (key - 60) / 24);
        const strings = key < 55 ? 2 : 3;
        for (let s = 0; s < strings; ++s) {
            const fs = f0 * centsToRatio((s - (strings - 1) / 2) * 1.2 + (random() - 0.5) * 0.6);
            for (let n = 1; n <= 40; ++n) {
                const fn = n * fs * Math.sqrt(1 + inharmonicity * n * n);
                if (fn > 14000) break;
                const hammer = Math.abs(Math.sin((Math.PI * n) / 8.3)) / Math.pow(n, 0.8);
                const felt = 1 / Math.sqrt(1 + Math.pow(fn / 3500, 2));
                const level = (hammer * felt) / strings;
                const rate = 1.1 + 3.5e-7 * fn * fn;
                partials.push(new DecayingPartial(fn, 0.7 * level, 1 / (3 * rate), sampleRate));
                partials.push(new DecayingPartial(fn, 0.3 * level, 2 / rate, sampleRate));
            }
        }
    }
    const noise = makeNoise(0x91a40002);
    const thump = Biquad.lowpass(1800, 0.7, sampleRate);

    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        let y = 0;
        for (const p of partials) y += p.next();
        y += 1.5 * thump.next(noise()) * Math.exp(-t / 0.01);
        out[i] = y;
    }
    compressPeaks(out, 2.5);
    fadeIn(out, Math.round(0.0015 * sampleRate));
    fadeOut(out, Math.round(0.15 * sampleRate));
    return out;
}
