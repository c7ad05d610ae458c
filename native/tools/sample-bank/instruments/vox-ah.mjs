// Vox "ah": a sung open vowel at C4. A glottal source (bandlimited harmonics falling about
// 6 dB per octave, with breath noise on the open phase) sings with a scooped onset, vibrato
// that grows in and a little jitter; two softer voices a few cents apart make a small
// ensemble. The sum passes through a cascade of five formant resonators tuned to "ah".
import { Biquad, Resonator, centsToRatio, fadeOut, kTwoPi, makeNoise, makeRandom, midiToHz, saturate, smoothStep } from '../dsp.mjs';

export function renderVoxAh(frameCount, sampleRate) {
    const root = midiToHz(60);
    const random = makeRandom(0x70c5a401);
    const singers = [
        { detuneCents: 0, level: 1, vibratoHz: 5.4 },
        { detuneCents: -9, level: 0.45, vibratoHz: 5.0 },
        { detuneCents: 8, level: 0.45, vibratoHz: 5.9 },
    ].map((s) => ({ ...s, phase: random(), vibratoPhase: random(), jitter: 0 }));
    const harmonicCount = Math.floor(15000 / root);
    const formants = [
        [800, 80], [1150, 90], [2800, 120], [3500, 130], [4950, 140],
    ].map(([f, bw]) => new Resonator(f, bw, sampleRate));
    const noise = makeNoise(0x70c5a402);
    const breath = Biquad.highpass(1500, 0.7, sampleRate);

    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        const air = breath.next(noise());
        let source = 0;
        for (const s of singers) {
            s.jitter += 0.002 * ((2 * random() - 1) * 6 - s.jitter);
            const scoop = -45 * (1 - smoothStep(t / 0.09));
            const vibrato = 30 * smoothStep((t - 0.12) / 0.35) * Math.sin(kTwoPi * (s.vibratoHz * t + s.vibratoPhase));
            const hz = root * centsToRatio(s.detuneCents + scoop + vibrato + s.jitter);
            s.phase += hz / sampleRate;
            s.phase -= Math.floor(s.phase);
            // Sum of sin(n phi) / n up to 15 kHz by the Chebyshev recurrence.
            const phi = kTwoPi * s.phase;
            const twoCos = 2 * Math.cos(phi);
            let previous = 0;
            let current = Math.sin(phi);
            let pulse = 0;
            for (let n = 1; n <= harmonicCount; ++n) {
                pulse += current / n;
                const next = twoCos * current - previous;
                previous = current;
                current = next;
            }
            const open = 0.5 + 0.5 * Math.cos(phi);
            source += s.level * (pulse + 0.25 * open * air);
        }
        let y = source;
        for (const f of formants) y = f.next(y);
        const swell = smoothStep(t / 0.08);
        out[i] = saturate(swell * y, 0.7);
    }
    fadeOut(out, Math.round(0.22 * sampleRate));
    return out;
}
