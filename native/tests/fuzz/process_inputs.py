#!/usr/bin/env python3
"""Writes the stored inputs of the process target (inputs/process/) from readable scripts.

The byte layout is the one process_target.cpp reads; run this again after changing it. Each
input is a seed for fuzzing or the reproducer of a fault, named after what it plays.
"""

import json
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")

USUAL_RATES = [8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000,
               352800, 384000]

# Parameter indices in table order (engine/param_table.h).
PARAMS = ["supersaw", "detune", "width", "pwm", "sub", "noise", "hoover", "sample_track",
          "sample", "sample_level", "acid_filter", "cutoff", "resonance", "env_amount",
          "filter_decay", "key_track", "mono", "attack", "decay", "sustain", "release", "glide",
          "arp_on", "arp_mode", "arp_rate", "arp_octaves", "arp_gate", "arp_feel", "drive",
          "chorus", "delay_mix", "delay_note", "delay_feedback", "delay_tone", "reverb_mix",
          "reverb_size", "reverb_damp", "macro1", "m1_s1_to", "m1_s1_amt", "m1_s2_to",
          "m1_s2_amt", "m1_s3_to", "m1_s3_amt", "m1_s4_to", "m1_s4_amt", "macro2", "m2_s1_to",
          "m2_s1_amt", "m2_s2_to", "m2_s2_amt", "m2_s3_to", "m2_s3_amt", "m2_s4_to", "m2_s4_amt",
          "macro3", "m3_s1_to", "m3_s1_amt", "m3_s2_to", "m3_s2_amt", "m3_s3_to", "m3_s3_amt",
          "m3_s4_to", "m3_s4_amt", "macro4", "m4_s1_to", "m4_s1_amt", "m4_s2_to", "m4_s2_amt",
          "m4_s3_to", "m4_s3_amt", "m4_s4_to", "m4_s4_amt", "lfo1_shape", "lfo1_rate", "lfo1_hz",
          "lfo1_mode", "lfo1_s1_to", "lfo1_s1_amt", "lfo1_s2_to", "lfo1_s2_amt", "lfo1_s3_to",
          "lfo1_s3_amt", "lfo1_s4_to", "lfo1_s4_amt", "lfo2_shape", "lfo2_rate", "lfo2_hz",
          "lfo2_mode", "lfo2_s1_to", "lfo2_s1_amt", "lfo2_s2_to", "lfo2_s2_amt", "lfo2_s3_to",
          "lfo2_s3_amt", "lfo2_s4_to", "lfo2_s4_amt"]

NOTE_ON, NOTE_OFF, NOTE_CHOKE, NOTE_END, NOTE_EXPRESSION, PARAM_VALUE, PARAM_MOD, \
    GESTURE_BEGIN, GESTURE_END, TRANSPORT, MIDI, MIDI_SYSEX, MIDI2, UNKNOWN = range(14)

TWO_CHANNELS, ONE_CHANNEL, THREE_CHANNELS, BROKEN = 0, 5, 6, 7


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def f64(v):
    return struct.pack("<d", v)


def rate(hz):
    if hz in USUAL_RATES:
        return u8(USUAL_RATES.index(hz))
    if hz == int(hz) and 8000 <= hz <= 384000:
        return u8(0x80) + u32(int(hz) - 8000) + u8(0)
    return u8(0xFF) + f64(hz)


def frames(n, max_frames):
    return u16((n - 1) % max_frames)


def start(hz, max_frames=512):
    return rate(hz) + u16(max_frames - 1)


def header(kind, time=0, space=0, flags=0, size=0):
    return u8(kind) + u8(space) + u8(flags) + u16(time) + u8(size)


def note(kind, key, velocity=200, time=0, channel=0, note_id=0xFF):
    """velocity as the target's unit byte: 0 to 200 is 0 to 1."""
    return header(kind, time) + u8(key) + u8(velocity) + u8(channel) + u8(note_id) + u8(0)


def param(name, value_byte, time=0):
    """value_byte 0 to 200 spans the parameter's range; 201 and up are odd values."""
    return header(PARAM_VALUE, time) + u8(PARAMS.index(name)) + u8(value_byte) + u8(0xFF)


def exact(name, value, time=0):
    """A parameter event with exactly this value."""
    return header(PARAM_VALUE, time) + u8(PARAMS.index(name)) + u8(209) + f64(value) + u8(0xFF)


def preset(name, max_frames=512):
    """Blocks of one frame that set a factory preset's values."""
    with open(os.path.join(ROOT, "web", "parameters.json")) as document:
        presets = json.load(document)["presets"]
    values = next(p["values"] for p in presets if p["name"] == name)
    events = [exact(k, v) for k, v in values.items()]
    return b"".join(block(1, events[i:i + 40], max_frames) for i in range(0, len(events), 40))


def midi(status, data1, data2, time=0):
    return header(MIDI, time) + u8(0) + u8(status) + u8(data1) + u8(data2)


def shape(port=TWO_CHANNELS, broken=0, tempo=None, same_transport=False, inputs=False,
          in_place=False, refuse=False):
    """How a call hands over its buffers: tempo is the tempo byte of a transport that has only
    a tempo; without it the call has no transport, or the previous one."""
    bits = port | (1 << 3 if tempo is not None else 3 << 3 if same_transport else 0)
    bits |= (1 << 5 if inputs else 0) | (1 << 6 if in_place else 0) | (1 << 7 if refuse else 0)
    return u8(bits) + (u8(broken) if port == BROKEN else b"") + (u8(tempo) if tempo is not None else b"")


PLAIN = shape()


def block(n, events, max_frames=512, how=PLAIN):
    return u8(0) + frames(n, max_frames) + how + u8(len(events)) + b"".join(events)


def silence(n, repeats, max_frames=512, how=PLAIN):
    return u8(1) + frames(n, max_frames) + how + u8(repeats - 1)


def burst(n, count, step, event, max_frames=512, how=PLAIN):
    return u8(2) + frames(n, max_frames) + how + u16(count - 1) + u8(step) + event


def reset():
    return u8(3)


def reactivate(hz, max_frames=512, deactivate=True):
    return u8(4) + u8(1 if deactivate else 0) + start(hz, max_frames)


def flush(events):
    return u8(5) + u8(len(events)) + b"".join(events)


def state(lines):
    return u8(6) + u8(len(lines)) + b"".join(u8(PARAMS.index(n)) + u8(v) for n, v in lines)


def restart():
    return u8(7)


def value_byte(name, fraction):
    return round(fraction * 200)


CHORD = [note(NOTE_ON, k, 160) for k in (57, 60, 64)]
RELEASE = [note(NOTE_OFF, k, 0) for k in (57, 60, 64)]


def keys(count, seed):
    """count keys from 0 to 127 in a fixed pseudo-random order."""
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) % 2 ** 31
        yield state >> 16 & 0x7F


def mono_line(hz, every, count, seed, sub=None):
    """The mono switch on, then a new key every `every` frames, each releasing the one before."""
    setup = [param("mono", 200)] + ([exact("sub", sub)] if sub is not None else [])
    script = start(hz, every) + block(every, setup, every)
    previous = None
    for key in keys(count, seed):
        release = [note(NOTE_OFF, previous, 0)] if previous is not None else []
        script += block(every, release + [note(NOTE_ON, key, 180)], every)
        previous = key
    return script


def note_burst(hz, count):
    """Short notes one after another, 64 frames apart, over all keys."""
    return start(hz, 64) + b"".join(
        block(64, [note(NOTE_ON, i * 37 % 128, 200), note(NOTE_OFF, i * 37 % 128, 0, 32)], 64)
        for i in range(count))


def held(hz, events, blocks):
    return start(hz) + block(512, events) + silence(512, blocks)


ACID_AT_FULL_RESONANCE = [param("acid_filter", 200), param("cutoff", 200), param("resonance", 200)] + CHORD


INPUTS = {
    # Seeds: ordinary playing at ordinary rates, each kind of event, odd hosts.
    "chord-at-48k": start(48000) + block(512, CHORD) + silence(512, 40) + block(512, RELEASE) +
                    silence(512, 60),
    "every-event-kind": start(44100) + block(441, [
        note(NOTE_ON, 60, 150, 0), note(NOTE_ON, 67, 120, 10, channel=3, note_id=7),
        header(NOTE_EXPRESSION, 20) + u8(2) + u8(60) + u8(150) + u8(0xFF) + u8(0),
        param("cutoff", 40, 30), header(PARAM_MOD, 40) + u8(11) + u8(150) + u8(0xFF),
        header(GESTURE_BEGIN, 50) + u8(12), header(GESTURE_END, 60) + u8(12),
        header(TRANSPORT, 70) + u8(0x1F) + u8(100) + u8(100) + u32(0) + u32(0) + u16(4) + u8(4) + u8(4),
        midi(0x90, 72, 100, 80), midi(0xB0, 64, 127, 90), midi(0xE0, 0, 64, 95),
        header(MIDI_SYSEX, 100) + u8(4) + bytes([0xF0, 0x7E, 0x7F, 0xF7]),
        header(MIDI2, 110) + u32(0x40903C00) + u32(0x80000000) + u32(0) + u32(0),
        header(UNKNOWN, 120) + b"", note(NOTE_CHOKE, 67, 0, 200), note(NOTE_END, 60, 0, 300),
        note(NOTE_OFF, 0xFB, 0, 400),
    ], max_frames=441, how=shape(tempo=140)) + silence(441, 30, max_frames=441),
    "odd-sizes-spaces-and-times": start(22050, 256) + block(256, [
        header(NOTE_ON, 0, size=5) + u8(60) + u8(200) + u8(0) + u8(0xFF) + u8(0),
        header(NOTE_ON, 0, size=6) + u8(62) + u8(200) + u8(0) + u8(0xFF) + u8(0),
        header(NOTE_ON, 3000, size=7) + u8(64) + u8(200) + u8(0) + u8(0xFF) + u8(0),
        header(NOTE_ON, 0, space=0xF9) + u8(65) + u8(200) + u8(0) + u8(0xFF) + u8(0),
        header(PARAM_VALUE, 0, size=6) + u8(11) + u8(0) + u8(0xFF),
        note(NOTE_ON, 70, 200, 200), note(NOTE_ON, 71, 200, 100),
    ], max_frames=256) + silence(256, 50, max_frames=256),
    "hostile-values": start(96000, 1024) + block(1024, [
        note(NOTE_ON, 60, 204), note(NOTE_ON, 62, 205), note(NOTE_ON, 64, 207), note(NOTE_ON, 0xFD, 200),
        note(NOTE_ON, 0xFE, 200), note(NOTE_ON, 0xFC, 200), param("cutoff", 203), param("resonance", 204),
        param("detune", 205), param("glide", 206), param("attack", 208), param("delay_feedback", 202),
        param("reverb_size", 204), header(PARAM_VALUE, 0) + u8(0xF5) + u32(0xDEADBEEF) + u8(200) + u8(0xFF),
    ], max_frames=1024, how=shape(tempo=203)) + silence(1024, 40, max_frames=1024),
    "broken-calls": start(48000) + b"".join(block(64, CHORD, how=shape(BROKEN, kind)) for kind in range(5)) +
                    block(64, CHORD, how=shape(ONE_CHANNEL)) + block(64, [], how=shape(THREE_CHANNELS, inputs=True)) +
                    block(64, [], how=shape(inputs=True, in_place=True, refuse=True)) + silence(64, 100),
    "resets-flushes-states-reactivations": start(44100) + block(512, CHORD) + reset() + block(512, CHORD) +
        flush([param("cutoff", 10), param("mono", 200), note(NOTE_ON, 60, 200)]) + block(512, []) +
        state([("acid_filter", 200), ("resonance", 200), ("cutoff", 120)]) + block(512, CHORD) +
        restart() + reactivate(32000) + block(512, CHORD) + reactivate(192000, 4096, deactivate=False) +
        block(4096, CHORD, max_frames=4096) + silence(4096, 20, max_frames=4096),
    "full-event-list": start(48000, 4096) + burst(4096, 5000, 0x81, note(NOTE_ON, 0, 200), max_frames=4096) +
                       silence(4096, 10, max_frames=4096),
    "arpeggio-with-tempo": start(44100) + block(512, [param("arp_on", 200), param("arp_mode", 200),
                                                      param("arp_rate", 200), param("arp_octaves", 200)] + CHORD,
                                                how=shape(tempo=200)) +
                           silence(512, 60, how=shape(same_transport=True)) + block(512, [], how=shape(tempo=0)) +
                           silence(512, 20, how=shape(same_transport=True)),
    # Reproducers of faults. The acid filter at full resonance and cutoff runs away at low
    # rates.
    "acid-filter-full-resonance-8000hz": held(8000, ACID_AT_FULL_RESONANCE, 100),
    "acid-filter-full-resonance-11025hz": held(11025, ACID_AT_FULL_RESONANCE, 100),
    "acid-filter-full-resonance-22050hz": held(22050, ACID_AT_FULL_RESONANCE, 100),
    # ... and at 32 kHz, with a moderate cutoff that the filter envelope opens.
    "acid-filter-resonance-095-cutoff-4000-32000hz":
        held(32000, [param("acid_filter", 200), exact("resonance", 0.95), exact("cutoff", 4000),
                     note(NOTE_ON, 60, 96)], 100),
    # The sub grows with every abrupt change of pitch: fast notes, a fast mono line.
    "note-burst-8000hz": note_burst(8000, 3000),
    "mono-line-every-10ms-8000hz": mono_line(8000, 80, 3000, seed=3),
    "mono-line-every-10ms-48000hz": mono_line(48000, 480, 2000, seed=4, sub=1.0),
    # Pitches near the working rate: a high key at 8 kHz; keys beyond CLAP's range.
    "key-120-8000hz": held(8000, [exact("sub", 1.0), note(NOTE_ON, 120, 200)], 60),
    "key-1000-sixteen-times": held(48000, [note(NOTE_ON, 0xFD, 200, time) for time in range(16)], 60),
    # Decays that end in subnormal samples.
    "sub-drop-decay-48000hz": start(48000) + preset("Sub Drop") + block(512, [note(NOTE_ON, 48, 180)]) +
                              silence(512, 30) + block(512, [note(NOTE_OFF, 48, 0)]) + silence(512, 200),
    "random-acid-decay-48000hz": start(48000) + preset("Random Acid") + block(512, CHORD) + silence(512, 200) +
                                 block(512, RELEASE) + silence(512, 250),
    "sources-off-under-a-held-note-48000hz": start(48000) + block(512, [note(NOTE_ON, 57, 160)]) +
                                             state([("sub", 0), ("supersaw", 0)]) + silence(256, 20),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inputs", "process")
    for name, script in INPUTS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(script)


if __name__ == "__main__":
    main()
