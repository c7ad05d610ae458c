// Orchestra hit: a C major tutti stab. Strings (six detuned saws per note across four
// octaves, with a burst of bow noise) and brass (saws through a lowpass that closes fast, the
// blare of the attack) over a timpani stroke and a cymbal splash. Everything starts at full
// level on the first frame; the body dies within a few hundred milliseconds and leaves a hall
// tail.
import {
    Biquad,
    DecayingPartial,
    Hall,
    Saw,
    StateVariableFilter,
    centsToRatio,
    compressPeaks,
    fadeOut,
    kTwoPi,
    makeNoise,
    makeRandom,
    midiToHz,
} from '../dsp.mjs';

export function renderOrchHit(frameCount, sampleRate) {
    const random = makeRandom(0x0c4e5711);
    const makeSection = (keys, voicesPerKey, spreadCents) =>
        keys.flatMap((key) =>
            Array.from({ length: voicesPerKey }, () => ({
                saw: new Saw(random()),
                increment: (midiToHz(key) * centsToRatio((2 * random() - 1) * spreadCents)) / sampleRate,
            })),
        );
    const strings = makeSection([36, 48, 55, 60, 64, 67, 72, 76, 79], 6, 14);
    const brass = makeSection([48, 55, 60, 64, 67], 3, 6);
    // The bite of bowed strings around 3 kHz, no rumble, no fizz.
    const stringTone = [
        Biquad.highpass(90, 0.7, sampleRate),
        Biquad.peak(2800, 0.9, 5, sampleRate),
        Biquad.lowpass(8000, 0.7, sampleRate),
    ];
    const brassFilter = new StateVariableFilter();

    // Timpani tuned to C2: the main mode starts a little sharp and settles as the head
    // relaxes; two upper modes ring shorter.
    const timpaniHz = midiToHz(36);
    const timpaniModes = [
        new DecayingPartial(timpaniHz * 1.5, 0.35, 0.15, sampleRate, Math.PI / 2),
        new DecayingPartial(timpaniHz * 1.98, 0.25, 0.1, sampleRate, Math.PI / 2),
    ];
    let timpaniPhase = 0;
    const noise = makeNoise(0x51ac0001);
    const splash = Biquad.highpass(3500, 0.7, sampleRate);
    const bow = Biquad.bandpass(1800, 0.7, sampleRate);

    const hallInput = Biquad.highpass(220, 0.7, sampleRate);
    const hall = new Hall(0.87, 0.35);

    const out = new Float64Array(frameCount);
    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;
        // The players stop after a short stab; the hall carries the rest.
        const release = t < 0.16 ? 1 : Math.exp(-(t - 0.16) / 0.045);

        let stringSum = 0;
        for (const v of strings) stringSum += v.saw.next(v.increment);
        for (const f of stringTone) stringSum = f.next(stringSum);
        const stringLevel = release * Math.exp(-t / 0.2);

        let brassSum = 0;
        for (const v of brass) brassSum += v.saw.next(v.increment);
        brassFilter.next(brassSum, 1000 + 7000 * Math.exp(-t / 0.08), 1.2, sampleRate);
        const brassLevel = release * Math.exp(-t / 0.15);

        let timpani = Math.exp(-t / 0.22) * Math.cos(timpaniPhase);
        timpaniPhase += (kTwoPi * timpaniHz * (1 + 0.25 * Math.exp(-t / 0.04))) / sampleRate;
        for (const mode of timpaniModes) timpani += mode.next();

        const n = noise();
        const air = splash.next(n) * Math.exp(-t / 0.09) + bow.next(n) * Math.exp(-t / 0.03);

        const dry =
            0.16 * stringLevel * stringSum + 0.3 * brassLevel * brassFilter.low + 0.45 * timpani + 0.35 * air;
        out[i] = dry + 1.5 * hall.next(hallInput.next(dry));
    }
    compressPeaks(out, 2.0);
    fadeOut(out, Math.round(0.25 * sampleRate));
    return out;
}
