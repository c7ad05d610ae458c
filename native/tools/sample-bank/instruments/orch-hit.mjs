// Orchestra hit: a C major tutti stab. Strings (many detuned saws per note across four octaves)
// and brass (saws through a lowpass that closes fast, the brassy blare of the attack), over a
// timpani stroke whose low mode starts at its peak, so the sample begins at full level. The
// body dies within a few hundred milliseconds and leaves a hall tail.
import { Biquad, Hall, Saw, StateVariableFilter, DecayingPartial, centsToRatio, fadeOut, makeNoise, makeRandom, midiToHz, saturate } from '../dsp.mjs';

export function renderOrchHit(frameCount, sampleRate) {
    const random = makeRandom(0x0c4e5711);
    const out = new Float64Array(frameCount);

    const makeSection = (keys, voicesPerKey, spreadCents) =>
        keys.flatMap((key) =>
            Array.from({ length: voicesPerKey }, () => ({
                saw: new Saw(random()),
                increment: (midiToHz(key) * centsToRatio((2 * random() - 1) * spreadCents)) / sampleRate,
            })),
        );
    const strings = makeSection([36, 48, 55, 60, 64, 67, 72, 76, 79], 6, 14);
    const brass = makeSection([48, 55, 60, 64, 67], 3, 7);
    const stringTone = [Biquad.highpass(90, 0.7, sampleRate), Biquad.peak(2800, 0.9, 5, sampleRate), Biquad.lowpass(7500, 0.7, sampleRate)];
    const brassFilter = new StateVariableFilter();

    // Timpani: a membrane whose main mode falls from 95 Hz to C2 as the head relaxes, and two
    // upper modes.
    const timpaniLowHz = midiToHz(36);
    let timpaniPhase = 0;
    const timpaniModes = [
        new DecayingPartial(timpaniLowHz * 1.5, 0.35, 0.18, sampleRate, Math.PI / 2),
        new DecayingPartial(timpaniLowHz * 1.98, 0.2, 0.12, sampleRate, Math.PI / 2),
    ];
    const noise = makeNoise(0x51ac0001);
    const malletBand = Biquad.bandpass(2500, 0.8, sampleRate);

    const hall = new Hall(0.86, 0.3);

    for (let i = 0; i < frameCount; ++i) {
        const t = i / sampleRate;

        let stringSum = 0;
        for (const v of strings) stringSum += v.saw.next(v.increment);
        for (const f of stringTone) stringSum = f.next(stringSum);
        const stringLevel = 0.75 * Math.exp(-t / 0.16) + 0.25 * Math.exp(-t / 0.45);

        let brassSum = 0;
        for (const v of brass) brassSum += v.saw.next(v.increment);
        const brassCutoff = 900 + 6500 * Math.exp(-t / 0.07);
        const brassLevel = Math.exp(-t / 0.2);
        brassFilter.next(brassSum, brassCutoff, 1.1, sampleRate);

        const timpaniHz = timpaniLowHz + 30 * Math.exp(-t / 0.05);
        timpaniPhase += (2 * Math.PI * timpaniHz) / sampleRate;
        let timpani = Math.exp(-t / 0.3) * Math.cos(timpaniPhase - (2 * Math.PI * timpaniHz) / sampleRate);
        for (const mode of timpaniModes) timpani += mode.next();
        const mallet = malletBand.next(noise()) * Math.exp(-t / 0.025);

        const dry = (0.045 * stringSum * stringLevel) + (0.09 * brassFilter.low * brassLevel) + 0.9 * timpani + 0.6 * mallet;
        out[i] = saturate(dry + 0.9 * hall.next(dry), 1.2);
    }
    fadeOut(out, Math.round(0.25 * sampleRate));
    return out;
}
