#pragma once

// A stand-in for the WinMM MIDI driver, behind the backend's function table: devices the test
// describes, input ports whose callback and queued buffers the test drives as a driver would,
// and outputs that record what they are sent. One at a time: the table's functions reach it
// through a global.

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "standalone/win32/winmm_midi_api.h"

namespace korvane::standalone::testing {

struct FakeMidiDevice {
    std::wstring productName;
    bool present = true;      // false: unplugged; calls on its open handles fail
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT startResult = MMSYSERR_NOERROR;
    bool completesLongMessages = true;
};

class FakeWinMm {
public:
    FakeWinMm();
    ~FakeWinMm();
    FakeWinMm(const FakeWinMm&) = delete;
    FakeWinMm& operator=(const FakeWinMm&) = delete;

    const standalone::win32::WinMmMidiApi& api() const;

    std::vector<FakeMidiDevice> inputs;
    std::vector<FakeMidiDevice> outputs;

    // An open input port as the driver sees it.
    struct OpenInput {
        UINT device = 0;
        DWORD_PTR callback = 0;
        DWORD_PTR instance = 0;
        std::vector<MIDIHDR*> queued;  // buffers added and not yet returned
        int prepared = 0;
        bool started = false;
        bool closed = false;
    };
    std::vector<OpenInput> openedInputs;  // in the order opened, closed ones kept

    // The driver's side of an open input: a short message, or `bytes` recorded into the
    // oldest queued buffer and that buffer returned (MIM_LONGDATA, or MIM_LONGERROR).
    void receiveShort(std::size_t opened, DWORD packed);
    bool receiveLong(std::size_t opened, const std::vector<std::uint8_t>& bytes,
                     UINT message = MIM_LONGDATA);

    struct OutputEvent {
        UINT device;
        std::vector<std::uint8_t> bytes;  // a short message's used bytes are not known: all 4
        bool longMessage;
    };
    std::vector<OutputEvent> sent() const;
    // Every call on an output or input port, as "name device", in order.
    std::vector<std::string> calls() const;

    struct State;

private:
    State* state_;
};

}  // namespace korvane::standalone::testing
