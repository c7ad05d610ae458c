#pragma once

// How the standalone host reaches MIDI ports. Received MIDI goes to the input handler, one
// whole message per call (SysEx from 0xF0 to 0xF7 included); `send` takes one whole message.
// Ports open and close on the main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::standalone {

// One port of one direction. See midi_port_naming.h for how WinMM ports get their names.
struct MidiPortInfo {
    std::string id;          // stable across device-index changes; what the settings store
    std::string name;        // shown to the user
    std::string legacyName;  // an older name the settings may still hold
    std::uint32_t deviceIndex = 0;  // the system's index of the device
};

// Called on the system's MIDI threads, possibly several at once.
using MidiInputHandler = std::function<void(const std::uint8_t* bytes, std::size_t length)>;
using MidiPortsChangedHandler = std::function<void()>;

class MidiBackend {
public:
    virtual ~MidiBackend() = default;

    virtual std::string midiApiId() const = 0;  // e.g. "winmm"

    // The ports present now.
    virtual std::vector<MidiPortInfo> inputPorts() = 0;
    virtual std::vector<MidiPortInfo> outputPorts() = 0;

    // Closes the open ports not listed and opens the listed ones not yet open; answers the
    // ids open afterwards (a port that fails to open is left out).
    virtual std::vector<std::string> setOpenInputs(const std::vector<std::string>& ids) = 0;
    virtual std::vector<std::string> setOpenOutputs(const std::vector<std::string>& ids) = 0;

    virtual bool supportsVirtualPorts() const = 0;
    // An empty name removes the port; answers whether the wish could be met.
    virtual bool setVirtualInput(const std::string& name) = 0;
    virtual bool setVirtualOutput(const std::string& name) = 0;

    // Sends one message to every open output. Ignored when empty.
    virtual void send(const std::uint8_t* bytes, std::size_t length) = 0;

    // Set by the host right after creating the backend, before any port opens, and not
    // changed while ports are open: the input handler is read on the MIDI threads without a
    // lock.
    void setInputHandler(MidiInputHandler handler) { inputHandler_ = std::move(handler); }
    void setPortsChangedHandler(MidiPortsChangedHandler handler) {
        portsChangedHandler_ = std::move(handler);
    }

protected:
    void deliverInput(const std::uint8_t* bytes, std::size_t length) const {
        if (inputHandler_) inputHandler_(bytes, length);
    }
    void notifyPortsChanged() const {
        if (portsChangedHandler_) portsChangedHandler_();
    }

private:
    MidiInputHandler inputHandler_;
    MidiPortsChangedHandler portsChangedHandler_;
};

}  // namespace korvane::standalone
