#pragma once

// Reading a Standard MIDI File (through libsmf) into a Score: every channel message of every
// track in time order, and the file's tempo map.

#include <string>

#include "render/score.h"

namespace korvane::render {

// Throws host::HostError naming the file and the reason when it cannot be read. A damaged file
// (a truncated track, say) still gives what could be read, with libsmf's complaints about it
// in `complaints`; a sound file leaves that empty.
Score readMidiFile(const std::string& path, std::string& complaints);

}  // namespace korvane::render
