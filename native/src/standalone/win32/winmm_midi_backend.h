#pragma once

// MIDI ports through WinMM. Input ports call back on the system's MIDI threads, which turn
// short messages and long-message buffers into whole messages for the host's input handler
// and hand each buffer back to the driver; output ports take short messages directly and
// long ones through a header the driver marks done. WinMM has no virtual ports.

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "standalone/midi_backend.h"
#include "standalone/midi_input_assembly.h"
#include "standalone/win32/winmm_midi_api.h"

namespace korvane::standalone::win32 {

class WinMmMidiBackend final : public MidiBackend {
public:
    explicit WinMmMidiBackend(const WinMmMidiApi& api = WinMmMidiApi::system());
    ~WinMmMidiBackend() override;
    WinMmMidiBackend(const WinMmMidiBackend&) = delete;
    WinMmMidiBackend& operator=(const WinMmMidiBackend&) = delete;

    std::string midiApiId() const override { return "winmm"; }
    std::vector<MidiPortInfo> inputPorts() override;
    std::vector<MidiPortInfo> outputPorts() override;
    std::vector<std::string> setOpenInputs(const std::vector<std::string>& ids) override;
    std::vector<std::string> setOpenOutputs(const std::vector<std::string>& ids) override;
    bool supportsVirtualPorts() const override { return false; }
    bool setVirtualInput(const std::string& name) override { return name.empty(); }
    bool setVirtualOutput(const std::string& name) override { return name.empty(); }
    void send(const std::uint8_t* bytes, std::size_t length) override;

    static constexpr std::size_t kInputBuffers = 4;
    static constexpr std::size_t kInputBufferBytes = 4096;

private:
    struct InputPort {
        WinMmMidiBackend* backend = nullptr;
        std::string id;
        HMIDIIN handle = nullptr;
        std::array<MIDIHDR, kInputBuffers> headers{};
        std::array<bool, kInputBuffers> prepared{};
        std::array<std::array<char, kInputBufferBytes>, kInputBuffers> buffers{};
        SysexAssembler sysex;
        // Set before the port closes, so that returned buffers are not handed back again.
        std::atomic<bool> closing{false};
    };
    struct OutputPort {
        std::string id;
        HMIDIOUT handle = nullptr;
        HANDLE done = nullptr;  // the driver signals it when a long message is done
    };

    static void CALLBACK inputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                       DWORD_PTR param1, DWORD_PTR param2);
    void receive(InputPort& port, HMIDIIN handle, UINT message, DWORD_PTR param1);
    std::unique_ptr<InputPort> openInput(const MidiPortInfo& info);
    void closeInput(InputPort& port);
    std::unique_ptr<OutputPort> openOutput(const MidiPortInfo& info);
    void closeOutput(OutputPort& port);
    void sendLong(const OutputPort& port, std::vector<char>& message);

    const WinMmMidiApi& api_;
    std::vector<std::unique_ptr<InputPort>> inputs_;  // the main thread's only
    std::mutex outputLock_;                           // send and setOpenOutputs
    std::vector<std::unique_ptr<OutputPort>> outputs_;
};

}  // namespace korvane::standalone::win32
