#pragma once

// MIDI ports the test controls: their product names per direction, input it feeds in from
// any thread, and everything sent to the outputs.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "standalone/midi_backend.h"

namespace korvane::testing {

class FakeMidiBackend;

struct FakeMidiWorld {
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::set<std::string> failingPorts;  // ids that fail to open
    bool virtualPorts = false;
    FakeMidiBackend* live = nullptr;

    // Every message sent, in order, from whichever thread sent it.
    std::vector<std::vector<std::uint8_t>> sent() const;
    void recordSend(std::vector<std::uint8_t> message);

private:
    mutable std::mutex sentLock_;
    std::vector<std::vector<std::uint8_t>> sent_;
};

class FakeMidiBackend final : public standalone::MidiBackend {
public:
    explicit FakeMidiBackend(FakeMidiWorld& world) : world_(world) { world_.live = this; }
    ~FakeMidiBackend() override {
        if (world_.live == this) world_.live = nullptr;
    }

    std::string midiApiId() const override { return "fake-midi"; }
    std::vector<standalone::MidiPortInfo> inputPorts() override;
    std::vector<standalone::MidiPortInfo> outputPorts() override;
    std::vector<std::string> setOpenInputs(const std::vector<std::string>& ids) override;
    std::vector<std::string> setOpenOutputs(const std::vector<std::string>& ids) override;
    bool supportsVirtualPorts() const override { return world_.virtualPorts; }
    bool setVirtualInput(const std::string& name) override;
    bool setVirtualOutput(const std::string& name) override;
    void send(const std::uint8_t* bytes, std::size_t length) override;

    // A message arriving on an open input port.
    void receive(const std::vector<std::uint8_t>& message) { deliverInput(message.data(), message.size()); }

    std::vector<std::string> openInputs;
    std::vector<std::string> openOutputs;
    std::string virtualInput;
    std::string virtualOutput;

private:
    std::vector<std::string> open(const std::vector<standalone::MidiPortInfo>& ports,
                                  const std::vector<std::string>& ids);
    FakeMidiWorld& world_;
};

}  // namespace korvane::testing
