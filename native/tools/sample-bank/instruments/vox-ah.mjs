// Vox "ah": a sung open vowel at C4. A glottal source (bandlimited harmonics falling about
// 6 dB per octave, with breath noise on the open phase) sings with a scooped onset, vibrato
// that grows in and a little jitter; two softer voices a few cents apart make a small
// ensemble. The sum passes through a cascade of five formant resonators tuned to "ah".
import {
    Biquad,
    Resonator,
    centsToRatio,
    compressPeaks,
    fadeOut,
    kTwoPi,
    makeNoise,
    makeRandom,
    midiToHz,
    smoothStep,
} from '../dsp.mjs';

export function renderVoxAh(frameCount, sampleRate) {
    const root = midiToHz(60);
    const random = makeRandom(0x70c5a401);
    const singers = [
        { detuneCents: 0, level: 1, vibratoHz: 5.4 },
        { detuneCents: -6, level: 0.3, vibratoHz: 5.0 },
        { detuneCents: 5, level: 0.3, vibratoHz: 5.9 },
    ].map((s) => ({ ...s, phase: random(), vibratoPhase: random(), jitter: 0 }));
    const harmonicCount = Math.floor(15000 / root);
    // The vocal tract of an open "ah": formant centres and bandwidths in Hz.
    const tract = [
        [800, 110], [1150, 120], [2800, 170], [3500, 200], [4950, 250],
    ].map(([hz, bandwidth]) => new Resonator(hz, bandwidth, sampleRate));
    // The ring of a trained voice around 3 kHz, which also stands in for the vocal tract's
    // higher resonances that the chain leaves out.
    const presence = Biquad.peak(3000, 0.8, 6, sampleRate);
    const noise = makeNoise(0x70c5a402);
    const breath = Biquad.highpass(1500, 0.7, sampleRate);
    const rumble = Biquad.highpass(110, 0.7, sampleRate);

    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        const air = breath.next(noise());
        let source = 0;
        for (const s of singers) {
            s.jitter += 0.002 * ((2 * random() - 1) * 6 - s.jitter);
            const scoop = -45 * (1 - smoothStep(t / 0.09));
            const vibratoDepth = 45 * smoothStep((t - 0.12) / 0.35);
            const vibrato = vibratoDepth * Math.sin(kTwoPi * (s.vibratoHz * t + s.vibratoPhase));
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
        for (const r of tract) y = r.next(y);
        y = presence.next(y);
        out[i] = smoothStep(t / 0.08) * rumble.next(y);
    }
    compressPeaks(out, 1.0);
    fadeOut(out, Math.round(0.22 * sampleRate));
    return out;
}
