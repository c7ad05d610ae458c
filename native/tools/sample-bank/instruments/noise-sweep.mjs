// Noise sweep: white noise through a resonant bandpass whose centre rises from 180 Hz to
// 9 kHz and falls back part of the way, with a second band an octave and a fifth above and
// a lowpassed bed that follows the sweep so it is never thin.
import {
    Biquad,
    StateVariableFilter,
    compressPeaks,
    fadeIn,
    fadeOut,
    makeNoise,
    smoothStep,
} from '../dsp.mjs';

export function renderNoiseSweep(frameCount, sampleRate) {
    const noise = makeNoise(0x5eee0001);
    const main = new StateVariableFilter();
    const upper = new StateVariableFilter();
    const bed = new StateVariableFilter();
    const rumble = Biquad.highpass(60, 0.7, sampleRate);
    const duration = frameCount / sampleRate;
    const lowHz = 180;
    const highHz = 9000;
    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        // Rise over the first 70 %, then fall back to about a third of the way.
        const x = t / duration;
        const position = x < 0.7 ? smoothStep(x / 0.7) : 1 - 0.4 * smoothStep((x - 0.7) / 0.3);
        const hz = lowHz * Math.pow(highHz / lowHz, position);
        const n = noise();
        const y = main.next(n, hz, 7, sampleRate) + 0.4 * upper.next(n, hz * 3, 5, sampleRate);
        bed.next(n, hz * 0.7, 0.7, sampleRate);
        out[i] = rumble.next(y + 0.35 * bed.low);
    }
    compressPeaks(out, 2.0);
    fadeIn(out, Math.round(0.25 * sampleRate));
    fadeOut(out, Math.round(0.4 * sampleRate));
    return out;
}
