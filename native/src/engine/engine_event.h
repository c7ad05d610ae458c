#pragma once

// One timed instruction for the engine. The process call builds an ordered list of these per
// block; the engine applies each at its frame.

#include <cstdint>

namespace korvane {

enum class EngineEventType : std::int32_t {
    NoteOn = 0,
    NoteOff = 1,
    AllNotesOff = 2,
    ParamChange = 3,
    Tempo = 4,
};

struct EngineEvent {
    std::int32_t time;     // frame offset in the block, 0 to the block's frame count
    EngineEventType type;
    std::int32_t index;    // the key for notes, the parameter index for ParamChange, else 0
    double value;          // velocity 0..1, parameter value, or beats per minute; else 0
};

}  // namespace korvane
