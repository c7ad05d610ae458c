/*
 * Names ports in one pass, counting repeated product names as it goes.
 */
#include "standalone/midi_port_naming.h"

#include <map>

namespace korvane::standalone {

std::vector<MidiPortInfo> nameMidiPorts(const std::vector<std::string>& productNames) {
    std::vector<MidiPortInfo> ports;
    std::map<std::string, int> seen;
    for (std::size_t index = 0; index < productNames.size(); ++index) {
        const std::string& base = productNames[index];
        // Counts from 1: a second "Synth", at index 3, gets "Synth#2", "Synth (2)" and "Synth 3".
        const int n = ++seen[base];
        const std::string count = std::to_string(n);
        ports.push_back({base + "#" + count, n == 1 ? base : base + " (" + count + ")",
                         base + " " + std::to_string(index), std::uint32_t(index)});
    }
    return ports;
}

}  // namespace korvane::standalone
