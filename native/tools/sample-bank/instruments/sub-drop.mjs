// Sub drop: a sine bass falling from C3 through its root C2 towards 35 Hz. Soft clipping adds
// odd harmonics, more of them as the pitch sinks, and a little second harmonic adds an even
// one, so the drop can be followed on speakers that cannot play the fundamental.
import { fadeIn, fadeOut, kTwoPi, midiToHz } from '../dsp.mjs';

export function renderSubDrop(frameCount, sampleRate) {
    const startHz = midiToHz(48);
    const endHz = 32;
    let phase = 0;
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        const hz = endHz + (startHz - endHz) * Math.exp(-t / 0.3);
        const s = Math.sin(kTwoPi * phase);
        const drive = 1.5 + 1.5 * (1 - Math.exp(-t / 0.4));
        const y = Math.tanh(drive * s) / Math.tanh(drive) + 0.12 * Math.sin(2 * kTwoPi * phase);
        phase += hz / sampleRate;
        phase -= Math.floor(phase);
        out[i] = y * (0.35 + 0.65 * Math.exp(-t / 0.5));
    }
    fadeIn(out, Math.round(0.004 * sampleRate));
    fadeOut(out, Math.round(0.15 * sampleRate));
    return out;
}
