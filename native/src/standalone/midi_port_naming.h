#pragma once

// Names for the MIDI ports of one direction, from the devices' product names in device-index
// order. With n = how many devices so far (this one included) carry the same product name:
// id = name + "#" + n, name = the product name for the first and name + " (" + n + ")" for
// the later ones, legacy name = the product name + " " + the device index. The id survives
// a change of device indices as long as the same interfaces stay connected.

#include <string>
#include <vector>

#include "standalone/midi_backend.h"

namespace korvane::standalone {

std::vector<MidiPortInfo> nameMidiPorts(const std::vector<std::string>& productNames);

}  // namespace korvane::standalone
