#pragma once

// The fuzz targets: each takes any bytes as one kind of outside input, feeds them to the code
// that reads that input, and checks what comes out. Each returns a description of the first
// fault it saw, or an empty string when everything held. The regression test runs them over
// the stored inputs in inputs/<target>/; the libFuzzer programs of the fuzz preset run them
// on bytes the fuzzer makes, and abort on a fault. Memory faults are the sanitizers' to find.

#include <cstdint>
#include <span>
#include <string>

namespace korvane::fuzz {

using Bytes = std::span<const std::uint8_t>;

// The bytes as a saved state text, through the state reader and the plug-in's state
// extension: a parsed state is in range and saves to a text that reads back the same.
std::string fuzzStateText(Bytes bytes);

// Byte 0 picks a parameter (or an index outside the table), byte 1 a text capacity, bytes 2
// to 9 a value; the rest is text typed for the parameter. Parsed values are in range,
// formatted texts fit their capacity, and every in-range value's display text reads back as
// nearly that value, also through the params extension.
std::string fuzzParamText(Bytes bytes);

// The bytes as a Standard MIDI File: either a clear refusal or a score in time order with
// channel messages only and a tempo map that starts at 0.
std::string fuzzMidiFile(Bytes bytes);

// The bytes as the standalone program's settings file: values survive escaping, and read
// settings, written back and read again, write the same text.
std::string fuzzSettingsText(Bytes bytes);

// The bytes as the page's calls on the faceplate bridge (see bridge_target.cpp): every call
// leaves every parameter in its range, none throws, and the snapshot sent back to the page
// reads back as JSON with the values the slots hold.
std::string fuzzBridge(Bytes bytes);

#if defined(__linux__)
// The bytes as what crosses the Linux faceplate's socket, cut into lines as reads come, read
// by both sides: no line read is longer than the reader's limit, and every message read
// reads back the same after encoding.
std::string fuzzFaceplateProtocol(Bytes bytes);
#endif

// The bytes as a host's calls on the plug-in: an activation, then process calls with event
// lists of every kind, resets, reactivations, flushes and state loads. Every process call
// that gives output buffers succeeds, and every sample it writes is finite, not subnormal and
// within kOutputBound.
std::string fuzzProcess(Bytes bytes);

// Far above anything music makes (sixteen voices of one key with every source at full
// level, every effect at its most and the filter at full resonance peak at about 12), far
// below what a runaway filter or oscillator reaches.
inline constexpr float kOutputBound = 64.0f;

}  // namespace korvane::fuzz
