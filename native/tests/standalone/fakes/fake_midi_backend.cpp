/*
 * Plays a MIDI backend for tests: it lists ports, pretends to open them and keeps what is sent, as
 * a FakeMidiWorld directs. Port ids are built from the world's names at each query, so an open
 * request is judged by the names present at that moment. Sent messages are stored in the world
 * under a mutex, so the test can read them while another thread sends.
 */
#include "fake_midi_backend.h"

#include <algorithm>

#include "standalone/midi_port_naming.h"

namespace korvane::testing {

std::vector<std::vector<std::uint8_t>> FakeMidiWorld::sent() const {
    // The copy is made under the lock, so the caller can walk through it while more messages
    // arrive.
    const std::lock_guard lock(sentLock_);
    return sent_;
}

void FakeMidiWorld::recordSend(std::vector<std::uint8_t> message) {
    const std::lock_guard lock(sentLock_);
    sent_.push_back(std::move(message));
}

std::vector<standalone::MidiPortInfo> FakeMidiBackend::inputPorts() {
    return standalone::nameMidiPorts(world_.inputNames);
}

std::vector<standalone::MidiPortInfo> FakeMidiBackend::outputPorts() {
    return standalone::nameMidiPorts(world_.outputNames);
}

std::vector<std::string> FakeMidiBackend::open(const std::vector<standalone::MidiPortInfo>& ports,
                                               const std::vector<std::string>& ids) {
    std::vector<std::string> opened;
    for (const std::string& id : ids) {
        const bool present = std::any_of(ports.begin(), ports.end(),
                                         [&](const standalone::MidiPortInfo& p) { return p.id == id; });
        // Missing and failing ids are left out without an error; the others keep the order of the
        // request.
        if (present && !world_.failingPorts.contains(id)) opened.push_back(id);
    }
    return opened;
}

std::vector<std::string> FakeMidiBackend::setOpenInputs(const std::vector<std::string>& ids) {
    // The result replaces the previous list, so a port not named in ids no longer counts as open.
    return openInputs = open(inputPorts(), ids);
}

std::vector<std::string> FakeMidiBackend::setOpenOutputs(const std::vector<std::string>& ids) {
    return openOutputs = open(outputPorts(), ids);
}

bool FakeMidiBackend::setVirtualInput(const std::string& name) {
    // An empty name is accepted even without virtual port support; a refused name leaves the
    // earlier one in place.
    if (!name.empty() && !world_.virtualPorts) return false;
    virtualInput = name;
    return true;
}

bool FakeMidiBackend::setVirtualOutput(const std::string& name) {
    if (!name.empty() && !world_.virtualPorts) return false;
    virtualOutput = name;
    return true;
}

void FakeMidiBackend::send(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return;
    world_.recordSend(std::vector<std::uint8_t>(bytes, bytes + length));
}

}  // namespace korvane::testing
