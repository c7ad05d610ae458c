// Building blocks for synthesising the built-in samples. Everything is double precision and
// deterministic: random numbers come from seeded generators, never from Math.random, so every
// run writes the same bytes.

export const kTwoPi = 2 * Math.PI;

export function midiToHz(key) {
    return 440 * Math.pow(2, (key - 69) / 12);
}

export function centsToRatio(cents) {
    return Math.pow(2, cents / 1200);
}

// Uniform numbers in [0, 1) from a 32-bit seed (mulberry32).
export function makeRandom(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = Math.imul(state ^ (state >>> 15), 1 | state);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// Uniform numbers in [-1, 1).
export function makeNoise(seed) {
    const random = makeRandom(seed);
    return () => 2 * random() - 1;
}

// Raised-cosine ramp from 0 (x <= 0) to 1 (x >= 1).
export function smoothStep(x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return 0.5 - 0.5 * Math.cos(Math.PI * x);
}

// Bandlimited sawtooth in [-1, 1] (polyBLEP), phase in cycles.
export class Saw {
    constructor(phase = 0) {
        this.phase = phase;
    }

    // increment: frequency / sample rate, in cycles per sample (below 0.5)
    next(increment) {
        const p = this.phase;
        const y = 2 * p - 1 - polyBlep(p, increment);
        this.phase = p + increment;
        if (this.phase >= 1) this.phase -= 1;
        return y;
    }
}

// Bandlimited square in [-1, 1] (polyBLEP on both edges), phase in cycles.
export class Square {
    constructor(phase = 0) {
        this.phase = phase;
    }

    next(increment) {
        const p = this.phase;
        let y = p < 0.5 ? 1 : -1;
        y += polyBlep(p, increment);
        let q = p + 0.5;
        if (q >= 1) q -= 1;
        y -= polyBlep(q, increment);
        this.phase = p + increment;
        if (this.phase >= 1) this.phase -= 1;
        return y;
    }
}

// Correction for a unit step at phase 0, spread over one sample on each side.
function polyBlep(phase, increment) {
    if (phase < increment) {
        const t = phase / increment;
        return t + t - t * t - 1;
    }
    if (phase > 1 - increment) {
        const t = (phase - 1) / increment;
        return t * t + t + t + 1;
    }
    return 0;
}

// A fixed-frequency sine partial whose amplitude decays exponentially, computed by rotating
// a phasor (two multiplications per sample instead of a sine call).
export class DecayingPartial {
    // frequency in Hz, amplitude linear, decaySeconds the time constant of the decay
    constructor(frequency, amplitude, decaySeconds, sampleRate, phase = 0) {
        const w = (kTwoPi * frequency) / sampleRate;
        this.cosW = Math.cos(w);
        this.sinW = Math.sin(w);
        this.re = Math.cos(phase);
        this.im = Math.sin(phase);
        this.amplitude = amplitude;
        this.decay = Math.exp(-1 / (decaySeconds * sampleRate));
    }

    next() {
        const y = this.amplitude * this.im;
        const re = this.re * this.cosW - this.im * this.sinW;
        this.im = this.im * this.cosW + this.re * this.sinW;
        this.re = re;
        this.amplitude *= this.decay;
        return y;
    }
}

// Topology-preserving state-variable filter: stable while its frequency moves every sample.
export class StateVariableFilter {
    constructor() {
        this.ic1 = 0;
        this.ic2 = 0;
        this.low = 0;
        this.high = 0;
    }

    // frequency in Hz, q the resonance (0.5 is critically damped); sets low and high and
    // returns the band output
    next(x, frequency, q, sampleRate) {
        const g = Math.tan((Math.PI * Math.min(frequency, 0.49 * sampleRate)) / sampleRate);
        const k = 1 / q;
        const a1 = 1 / (1 + g * (g + k));
        const a2 = g * a1;
        const a3 = g * a2;
        const v3 = x - this.ic2;
        const v1 = a1 * this.ic1 + a2 * v3;
        const v2 = this.ic2 + a2 * this.ic1 + a3 * v3;
        this.ic1 = 2 * v1 - this.ic1;
        this.ic2 = 2 * v2 - this.ic2;
        this.low = v2;
        this.high = x - k * v1 - v2;
        // Band output scaled to unity gain at the centre frequency.
        return k * v1;
    }
}

// Fixed biquad sections (RBJ cookbook forms).
export class Biquad {
    static lowpass(frequency, q, sampleRate) {
        const { cosW, alpha } = prewarp(frequency, q, sampleRate);
        return new Biquad((1 - cosW) / 2, 1 - cosW, (1 - cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
    }

    static highpass(frequency, q, sampleRate) {
        const { cosW, alpha } = prewarp(frequency, q, sampleRate);
        return new Biquad((1 + cosW) / 2, -(1 + cosW), (1 + cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
    }

    // Bandpass with unity gain at the centre frequency.
    static bandpass(frequency, q, sampleRate) {
        const { cosW, alpha } = prewarp(frequency, q, sampleRate);
        return new Biquad(alpha, 0, -alpha, 1 + alpha, -2 * cosW, 1 - alpha);
    }

    // Peaking equaliser, gain in dB at the centre frequency.
    static peak(frequency, q, gainDb, sampleRate) {
        const { cosW, alpha } = prewarp(frequency, q, sampleRate);
        const a = Math.pow(10, gainDb / 40);
        return new Biquad(1 + alpha * a, -2 * cosW, 1 - alpha * a, 1 + alpha / a, -2 * cosW, 1 - alpha / a);
    }

    constructor(b0, b1, b2, a0, a1, a2) {
        this.b0 = b0 / a0;
        this.b1 = b1 / a0;
        this.b2 = b2 / a0;
        this.a1 = a1 / a0;
        this.a2 = a2 / a0;
        this.x1 = 0;
        this.x2 = 0;
        this.y1 = 0;
        this.y2 = 0;
    }

    next(x) {
        const y = this.b0 * x + this.b1 * this.x1 + this.b2 * this.x2 - this.a1 * this.y1 - this.a2 * this.y2;
        this.x2 = this.x1;
        this.x1 = x;
        this.y2 = this.y1;
        this.y1 = y;
        return y;
    }
}

function prewarp(frequency, q, sampleRate) {
    const w = (kTwoPi * frequency) / sampleRate;
    return { cosW: Math.cos(w), alpha: Math.sin(w) / (2 * q) };
}

// Two-pole resonator with unity gain at 0 Hz, as in cascade formant synthesisers: a chain of
// them is the all-pole model of a vocal tract and shapes a vowel with the right relative
// formant levels by itself. frequency and bandwidth in Hz.
export class Resonator {
    constructor(frequency, bandwidth, sampleRate) {
        const r = Math.exp((-Math.PI * bandwidth) / sampleRate);
        this.b = 2 * r * Math.cos((kTwoPi * frequency) / sampleRate);
        this.c = -r * r;
        this.a = 1 - this.b - this.c;
        this.y1 = 0;
        this.y2 = 0;
    }

    next(x) {
        const y = this.a * x + this.b * this.y1 + this.c * this.y2;
        this.y2 = this.y1;
        this.y1 = y;
        return y;
    }
}

// Mono hall: eight damped feedback combs in parallel, then four allpasses in series
// (Schroeder's structure with Moorer's damped combs). Delay lengths in samples at 44.1 kHz.
export class Hall {
    // feedback 0..1 sets the decay time, damping 0..1 the loss of highs per pass
    constructor(feedback, damping) {
        this.combs = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617].map((length) => ({
            buffer: new Float64Array(length),
            index: 0,
            store: 0,
        }));
        this.allpasses = [556, 441, 341, 225].map((length) => ({
            buffer: new Float64Array(length),
            index: 0,
        }));
        this.feedback = feedback;
        this.damping = damping;
        // Unity gain for a steady low tone, whatever the decay time.
        this.inputGain = 1 - feedback;
    }

    next(x) {
        let sum = 0;
        for (const comb of this.combs) {
            const y = comb.buffer[comb.index];
            comb.store = y * (1 - this.damping) + comb.store * this.damping;
            comb.buffer[comb.index] = this.inputGain * x + comb.store * this.feedback;
            if (++comb.index === comb.buffer.length) comb.index = 0;
            sum += y;
        }
        let y = sum / this.combs.length;
        for (const allpass of this.allpasses) {
            const delayed = allpass.buffer[allpass.index];
            allpass.buffer[allpass.index] = y + delayed * 0.5;
            if (++allpass.index === allpass.buffer.length) allpass.index = 0;
            y = delayed - y;
        }
        return y;
    }
}

// Soft saturation with unity slope at 0; drive > 0 sets how early it bends.
export function saturate(x, drive) {
    return Math.tanh(drive * x) / drive;
}

// Scales a whole signal to a peak of 1 and soft-clips it in place, squeezing its loudest
// moments so that it is not thin once its peak is normalised (a lower crest factor). The
// larger the drive (> 0), the denser the result.
export function compressPeaks(signal, drive) {
    let largest = 0;
    for (const x of signal) largest = Math.max(largest, Math.abs(x));
    if (largest === 0) return;
    for (let i = 0; i < signal.length; ++i) signal[i] = Math.tanh((drive * signal[i]) / largest);
}

// Fades the last `frames` samples to exactly 0 with a raised-cosine curve.
export function fadeOut(signal, frames) {
    const n = signal.length;
    for (let i = 0; i < frames; ++i) {
        signal[n - 1 - i] *= smoothStep(i / frames);
    }
}

// Fades the first `frames` samples in from exactly 0.
export function fadeIn(signal, frames) {
    for (let i = 0; i < frames; ++i) {
        signal[i] *= smoothStep(i / frames);
    }
}
