// StandaloneHost's MIDI: which ports are open, matching the saved ports to the present ones,
// virtual ports, and the output thread that sends what the plug-in outputs.

#include <set>

#include "standalone/named_lookup.h"
#include "standalone/standalone_host.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> idsOf(const std::vector<MidiPortInfo>& ports) {
    std::vector<std::string> ids;
    for (const MidiPortInfo& port : ports) ids.push_back(port.id);
    return ids;
}

// Saved with names only (a file of an older version), or edited so that the two lists no
// longer agree: then the ids cannot be trusted.
bool pairsMatchNames(const std::vector<std::string>& names, const std::vector<SavedMidiPort>& pairs) {
    if (names.size() != pairs.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (pairs[i].name != names[i]) return false;
    return true;
}

// The present ports the saved ones stand for, each port at most once: by saved id when the
// ids can be trusted, else (or when that fails) by name among the ids, legacy names and
// names. Saved ports that match nothing are left out.
std::vector<const MidiPortInfo*> matchSavedPorts(const std::vector<std::string>& names,
                                                 const std::vector<SavedMidiPort>& pairs,
                                                 const std::vector<MidiPortInfo>& ports) {
    const bool trustIds = pairsMatchNames(names, pairs);
    std::set<std::size_t> used;
    std::vector<const MidiPortInfo*> matched;
    auto find = [&](auto member, const std::string& text) -> int {
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (!used.contains(i) && ports[i].*member == text) return int(i);
        return -1;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A trusted id that is no longer present gives -1 and falls through to the name search
        // below.
        int index = trustIds ? find(&MidiPortInfo::id, pairs[i].id) : -1;
        // Each kind is tried over all ports before the next. With one "Synth" at index 3, the
        // saved text "Synth 3" misses the id "Synth#1" and hits the legacy name.
        for (const auto member : {&MidiPortInfo::id, &MidiPortInfo::legacyName, &MidiPortInfo::name})
            if (index < 0) index = find(member, names[i]);
        if (index < 0) continue;
        used.insert(std::size_t(index));
        // Points into the caller's vector, which must outlive the result and stay unchanged.
        matched.push_back(&ports[std::size_t(index)]);
    }
    return matched;
}

std::vector<std::string> idsOf(const std::vector<const MidiPortInfo*>& ports) {
    std::vector<std::string> ids;
    for (const MidiPortInfo* port : ports) ids.push_back(port->id);
    return ids;
}

}  // namespace

// Creates the backend on first use. One attempt is made: after a null answer later calls return
// null too, and callers then do without MIDI.
MidiBackend* StandaloneHost::midiBackend() {
    if (!midiBackend_ && !midiBackendTried_) {
        midiBackendTried_ = true;
        if (platform_.createMidiBackend) midiBackend_ = platform_.createMidiBackend();
        if (midiBackend_) {
            // Set before the backend is handed out, so before a port can open: the MIDI threads
            // read the handler without a lock. It captures this host, which must outlive the open
            // ports.
            midiBackend_->setInputHandler(
                [this](const std::uint8_t* bytes, std::size_t length) { onMidiInput(bytes, length); });
            // Only raises a flag, because ports open and close on the main thread and not inside
            // this callback.
            midiBackend_->setPortsChangedHandler([this] { devicesChangedEvent_.exchange(true); });
        }
    }
    return midiBackend_.get();
}

std::vector<std::string> StandaloneHost::resolvePorts(const std::vector<MidiPortInfo>& ports,
                                                      const std::vector<std::string>& wanted) const {
    std::vector<std::string> ids;
    for (const std::string& text : wanted) {
        const int index = findByIdOrName(ports, text);
        // Two texts may mean one port, as "Synth" and "Synth#1" do; its id is listed once.
        if (index >= 0 && std::find(ids.begin(), ids.end(), ports[index].id) == ids.end())
            ids.push_back(ports[index].id);
    }
    return ids;
}

// Closes every input before opening the new choice, so ports that stay chosen are reopened too.
// `openInputs_` ends up with the ids the backend really opened, and `wanted` is ignored when
// `bindAll` is set.
void StandaloneHost::openMidiInputs(const std::vector<std::string>& wanted, bool bindAll) {
    MidiBackend* midi = midiBackend();
    openInputs_.clear();
    if (midi == nullptr) return;
    midi->setOpenInputs({});
    if (!notePorts_.inputAcceptsMidi && !notePorts_.inputAcceptsClap) return;
    const std::vector<MidiPortInfo> ports = midi->inputPorts();
    openInputs_ = midi->setOpenInputs(bindAll ? idsOf(ports) : resolvePorts(ports, wanted));
}

void StandaloneHost::openMidiOutputs(const std::vector<std::string>& wanted) {
    // Stopped while the old ports are still open, so that pending messages and the final note-offs
    // reach them, and `send` does not run while the ports change.
    stopMidiOutputThread();
    MidiBackend* midi = midiBackend();
    openOutputs_.clear();
    if (midi == nullptr) return;
    std::vector<std::string> ids;
    if (notePorts_.hasNoteOutput) ids = resolvePorts(midi->outputPorts(), wanted);
    openOutputs_ = midi->setOpenOutputs(ids);
    // Must follow the assignment above, since the thread starts only with an open output or the
    // virtual one on.
    startMidiOutputThread();
}

std::string StandaloneHost::virtualPortName(const char* suffix) const {
    const clap_plugin_descriptor_t* descriptor = plugin_ ? plugin_->clapPlugin().desc : nullptr;
    const bool named = descriptor != nullptr && descriptor->name != nullptr && *descriptor->name != '\0';
    return std::string(named ? descriptor->name : "MIDI") + suffix;
}

void StandaloneHost::setVirtualMidiInput(bool on) {
    MidiBackend* midi = midiBackend();
    if (midi == nullptr) return;
    const bool wanted = on && midi->supportsVirtualPorts() &&
                        (notePorts_.inputAcceptsMidi || notePorts_.inputAcceptsClap);
    // Removing the port may also answer true, so the flag needs `wanted` as well.
    virtualInputOn_ = midi->setVirtualInput(wanted ? virtualPortName(" Virtual In") : "") && wanted;
}

void StandaloneHost::setVirtualMidiOutput(bool on) {
    MidiBackend* midi = midiBackend();
    if (midi == nullptr) return;
    const bool wanted = on && midi->supportsVirtualPorts() && notePorts_.hasNoteOutput;
    virtualOutputOn_ = midi->setVirtualOutput(wanted ? virtualPortName(" Virtual Out") : "") && wanted;
    // Needed when the virtual port is the sole output, as `openMidiOutputs` then started no
    // thread. No effect while one runs.
    startMidiOutputThread();
}

void StandaloneHost::applySavedMidiSettings() {
    MidiBackend* midi = midiBackend();
    if (midi == nullptr) return;
    StandaloneSettings& s = settings_;
    const std::vector<MidiPortInfo> inputs = midi->inputPorts();
    const std::vector<MidiPortInfo> outputs = midi->outputPorts();
    // Saved names without ids that agree with them: keep the ports they match now, by name
    // and id from here on.
    auto adopt = [](std::vector<std::string>& names, std::vector<SavedMidiPort>& pairs,
                    const std::vector<MidiPortInfo>& ports) {
        // Lists that agree are kept whole, so a saved port that is unplugged now is not forgotten.
        if (names.empty() || pairsMatchNames(names, pairs)) return;
        // Matched before the lists are cleared; the result points into `ports`, not into them.
        // Names that match nothing drop out of the settings here.
        const std::vector<const MidiPortInfo*> matched = matchSavedPorts(names, pairs, ports);
        names.clear();
        pairs.clear();
        for (const MidiPortInfo* port : matched) {
            names.push_back(port->name);
            pairs.push_back({port->id, port->name});
        }
    };
    if (!s.midiBindAllPorts) adopt(s.midiPorts, s.midiPortIds, inputs);
    adopt(s.midiOutputPorts, s.midiOutputPortIds, outputs);

    openMidiInputs(idsOf(matchSavedPorts(s.midiPorts, s.midiPortIds, inputs)), s.midiBindAllPorts);
    setVirtualMidiInput(s.midiVirtualInput);
    openMidiOutputs(idsOf(matchSavedPorts(s.midiOutputPorts, s.midiOutputPortIds, outputs)));
    setVirtualMidiOutput(s.midiVirtualOutput);
}

// Rewrites both lists in step, so that `pairsMatchNames` holds for them when they are next
// applied.
void StandaloneHost::recordMidiSelection(bool outputs, const std::vector<std::string>& wanted) {
    MidiBackend* midi = midiBackend();
    const std::vector<MidiPortInfo> ports =
        midi == nullptr ? std::vector<MidiPortInfo>{} : outputs ? midi->outputPorts() : midi->inputPorts();
    std::vector<std::string>& names = outputs ? settings_.midiOutputPorts : settings_.midiPorts;
    std::vector<SavedMidiPort>& pairs = outputs ? settings_.midiOutputPortIds : settings_.midiPortIds;
    names.clear();
    pairs.clear();
    for (const std::string& text : wanted) {
        // A port not connected now is remembered by the text it was chosen by.
        const int index = findByIdOrName(ports, text);
        // A missing "Synth (2)" is saved as both id and name; once it is back, the id search fails
        // and the name search finds it.
        const SavedMidiPort port = index >= 0 ? SavedMidiPort{ports[index].id, ports[index].name}
                                              : SavedMidiPort{text, text};
        names.push_back(port.name);
        pairs.push_back(port);
    }
    if (!outputs) settings_.midiBindAllPorts = false;
}

bool StandaloneHost::setMidiPorts(bool outputs, const std::vector<std::string>& names, bool bindAll) {
    if (!outputs) {
        if (bindAll) {
            settings_.midiBindAllPorts = true;
            openMidiInputs({}, true);
        } else {
            recordMidiSelection(false, names);
            openMidiInputs(names, false);
        }
    } else {
        MidiBackend* midi = midiBackend();
        // For outputs, all means the ports present now, saved one by one; a port connected later
        // is not included.
        const std::vector<std::string> chosen =
            bindAll ? (midi == nullptr ? std::vector<std::string>{} : idsOf(midi->outputPorts())) : names;
        recordMidiSelection(true, chosen);
        openMidiOutputs(chosen);
    }
    writeSettingsFile();
    return true;
}

// Uses the member directly, as `midiBackend()` could create a backend just to stop it.
void StandaloneHost::stopMidi() {
    if (!midiBackend_) return;
    midiBackend_->setOpenInputs({});
    openInputs_.clear();
    midiBackend_->setVirtualInput("");
    virtualInputOn_ = false;
    // Comes before the outputs close, real and virtual, so that the thread's last messages still
    // have ports to go to.
    stopMidiOutputThread();
    midiBackend_->setOpenOutputs({});
    openOutputs_.clear();
    midiBackend_->setVirtualOutput("");
    virtualOutputOn_ = false;
}

void StandaloneHost::startMidiOutputThread() {
    if (midiOutputThread_.joinable() || (openOutputs_.empty() && !virtualOutputOn_)) return;
    // Set before the thread exists; otherwise its loop could read false and end at once.
    midiOutputRunning_.store(true, std::memory_order_release);
    midiOutputThread_ = std::thread([this] { runMidiOutput(); });
}

void StandaloneHost::stopMidiOutputThread() {
    if (!midiOutputThread_.joinable()) return;
    midiOutputRunning_.store(false, std::memory_order_release);
    // Waits out the current sleep and the final flush; afterwards the thread can be started again.
    midiOutputThread_.join();
}

// The output ring's only consumer: about every millisecond everything pending goes to the
// open outputs. When the thread stops, what is still pending goes out, and then notes the
// plug-in left sounding are ended.
void StandaloneHost::runMidiOutput() {
    // Holds the longest message the ring accepts, 65,532 bytes, so `pop` never cuts one short.
    std::vector<std::uint8_t> message(MidiRing::kMaxMessageBytes);
    bool noteOnSent = false;
    const auto sendPending = [&] {
        while (const std::uint32_t length = midiOutput_->pop(message.data(), std::uint32_t(message.size()))) {
            midiBackend_->send(message.data(), length);
            // Remembers a note-on on whatever channel: 0x93 & 0xF0 is 0x90. Later note-offs do not
            // clear it.
            noteOnSent = noteOnSent || (message[0] & 0xF0) == 0x90;
        }
    };
    while (midiOutputRunning_.load(std::memory_order_acquire)) {
        sendPending();
        platform_.clock.sleepFor(1ms);
    }
    sendPending();
    if (!noteOnSent) return;
    // Controller 123 goes to all 16 channels, status 0xB0 to 0xBF, as the channels used were not
    // recorded.
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const std::uint8_t allNotesOff[3] = {std::uint8_t(0xB0 | channel), 123, 0};
        midiBackend_->send(allNotesOff, 3);
    }
}

}  // namespace korvane::standalone
