/*
 * Lists, opens and closes MIDI devices through the function table and moves bytes both ways.
 * Setting the open inputs or outputs lists the devices present, then closes and opens ports to
 * match the request. An input port owns the buffers the driver fills; the callback finds the port
 * through the instance value given at opening, passes the bytes on and queues the buffer again
 * unless the port is closing. Sending goes to each open output under outputLock_, which also
 * guards changes to that list, so a long message holds up both until the driver is done or the
 * time limit is over.
 */
#include "standalone/win32/winmm_midi_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>

#include "standalone/midi_port_naming.h"
#include "win32/utf16.h"

namespace korvane::standalone::win32 {

using korvane::win32::toUtf8;

namespace {

// A long message the driver has not finished after the time its bytes take at MIDI's
// 3,125 bytes per second, plus a second, is abandoned.
std::chrono::milliseconds longMessageLimit(std::size_t length) {
    // For 3,125 bytes this gives 1,000 + 1,000 = 2,000 ms; the division rounds down, so very short
    // messages get just the extra second.
    return std::chrono::milliseconds(length * 1000 / 3125 + 1000);
}
constexpr DWORD kDoneWaitMs = 50;

template <typename Caps>
std::string productName(const Caps& caps) {
    // The length is bounded by the array, so a name without a terminator is not read past its end.
    return toUtf8(std::wstring_view(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
}

bool listed(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The answer points into the given list and holds only as long as that list is unchanged; null
// means no port has the id.
const MidiPortInfo* findPort(const std::vector<MidiPortInfo>& ports, const std::string& id) {
    for (const MidiPortInfo& port : ports)
        if (port.id == id) return &port;
    return nullptr;
}

// Closes the open ports that are not wanted or no longer present (unplugged, or known under
// another id now) and opens the wanted ones that are not open yet. Answers the wanted ids
// that are open afterwards, each once, in the order asked for.
template <typename Port, typename OpenPort, typename ClosePort>
std::vector<std::string> reconcilePorts(std::vector<std::unique_ptr<Port>>& open,
                                        const std::vector<std::string>& ids,
                                        const std::vector<MidiPortInfo>& present,
                                        OpenPort openPort, ClosePort closePort) {
    // Closing comes before opening, so a device now known under another id is released before it
    // is opened again. With A and B open, B and C asked for and only A and B present, A is closed,
    // B stays, C is skipped and the answer is just B.
    std::erase_if(open, [&](const std::unique_ptr<Port>& port) {
        if (listed(ids, port->id) && findPort(present, port->id) != nullptr) return false;
        closePort(*port);
        return true;
    });
    std::vector<std::string> opened;
    for (const std::string& id : ids) {
        if (listed(opened, id)) continue;
        const bool alreadyOpen = std::any_of(open.begin(), open.end(),
                                             [&id](const auto& port) { return port->id == id; });
        if (!alreadyOpen) {
            const MidiPortInfo* info = findPort(present, id);
            std::unique_ptr<Port> port = info != nullptr ? openPort(*info) : nullptr;
            // A port that is missing or fails to open is left out of the answer without stopping
            // the others.
            if (!port) continue;
            open.push_back(std::move(port));
        }
        opened.push_back(id);
    }
    return opened;
}

}  // namespace

// Only a reference to the table is kept, so the table must outlive the backend.
WinMmMidiBackend::WinMmMidiBackend(const WinMmMidiApi& api) : api_(api) {}

WinMmMidiBackend::~WinMmMidiBackend() {
    // Empty lists close every port. This must happen while the members still exist, because the
    // driver's callbacks hold pointers to the ports and through them to this backend.
    setOpenInputs({});
    setOpenOutputs({});
}

std::vector<MidiPortInfo> WinMmMidiBackend::inputPorts() {
    std::vector<std::string> names;
    const UINT count = api_.inGetNumDevs();
    for (UINT index = 0; index < count; ++index) {
        MIDIINCAPSW caps{};
        // A device that does not answer still adds an empty name, so that a name's position in the
        // list stays equal to its device index.
        names.push_back(api_.inGetDevCaps(index, &caps, sizeof caps) == MMSYSERR_NOERROR
                            ? productName(caps)
                            : std::string());
    }
    return nameMidiPorts(names);
}

std::vector<MidiPortInfo> WinMmMidiBackend::outputPorts() {
    std::vector<std::string> names;
    const UINT count = api_.outGetNumDevs();
    for (UINT index = 0; index < count; ++index) {
        MIDIOUTCAPSW caps{};
        names.push_back(api_.outGetDevCaps(index, &caps, sizeof caps) == MMSYSERR_NOERROR
                            ? productName(caps)
                            : std::string());
    }
    return nameMidiPorts(names);
}

std::vector<std::string> WinMmMidiBackend::setOpenInputs(const std::vector<std::string>& ids) {
    // When nothing is asked for, the devices are not queried: every open port is closed anyway.
    const std::vector<MidiPortInfo> present =
        ids.empty() ? std::vector<MidiPortInfo>{} : inputPorts();
    return reconcilePorts(
        inputs_, ids, present, [this](const MidiPortInfo& info) { return openInput(info); },
        [this](InputPort& port) { closeInput(port); });
}

std::unique_ptr<WinMmMidiBackend::InputPort> WinMmMidiBackend::openInput(const MidiPortInfo& info) {
    // The driver keeps the port's raw address as the instance value, so the port lives on the
    // heap, where its address stays the same when the owning pointer moves into the list. The
    // backend pointer is set before opening because the callback goes through it.
    auto port = std::make_unique<InputPort>();
    port->backend = this;
    port->id = info.id;
    if (api_.inOpen(&port->handle, info.deviceIndex, reinterpret_cast<DWORD_PTR>(&inputCallback),
                    reinterpret_cast<DWORD_PTR>(port.get()), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return nullptr;
    bool ready = true;
    for (std::size_t i = 0; i < kInputBuffers && ready; ++i) {
        MIDIHDR& header = port->headers[i];
        header.lpData = port->buffers[i].data();
        header.dwBufferLength = DWORD(kInputBufferBytes);
        // Recorded for each buffer so that a failure halfway undoes just what was done: if queuing
        // the third buffer fails, the first three are unprepared and the fourth is left alone.
        port->prepared[i] =
            api_.inPrepareHeader(port->handle, &header, sizeof header) == MMSYSERR_NOERROR;
        ready = port->prepared[i] &&
                api_.inAddBuffer(port->handle, &header, sizeof header) == MMSYSERR_NOERROR;
    }
    if (!ready || api_.inStart(port->handle) != MMSYSERR_NOERROR) {
        closeInput(*port);
        return nullptr;
    }
    return port;
}

void WinMmMidiBackend::closeInput(InputPort& port) {
    // A port whose device is gone fails these calls; it is released all the same.
    port.closing = true;
    // The order matters: the reset makes the driver return its queued buffers, a header can be
    // unprepared only once it is returned, and the handle must stay valid until the last of these
    // calls. With closing already set, the callback does not queue the returned buffers again.
    api_.inStop(port.handle);
    api_.inReset(port.handle);
    for (std::size_t i = 0; i < kInputBuffers; ++i)
        if (port.prepared[i])
            api_.inUnprepareHeader(port.handle, &port.headers[i], sizeof port.headers[i]);
    api_.inClose(port.handle);
}

void CALLBACK WinMmMidiBackend::inputCallback(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                              DWORD_PTR param1, DWORD_PTR) {
    auto* port = reinterpret_cast<InputPort*>(instance);
    if (port != nullptr) port->backend->receive(*port, handle, message, param1);
}

void WinMmMidiBackend::receive(InputPort& port, HMIDIIN handle, UINT message, DWORD_PTR param1) {
    switch (message) {
        case MIM_DATA: {
            std::uint8_t bytes[3];
            // A length of zero means there is nothing to deliver.
            if (const std::uint32_t length = unpackShortMidiMessage(DWORD(param1), bytes))
                deliverInput(bytes, length);
            break;
        }
        case MIM_LONGDATA:
        case MIM_LONGERROR: {
            auto* header = reinterpret_cast<MIDIHDR*>(param1);
            if (header == nullptr) break;
            // The recorded count is capped at the buffer's size, so the assembler is never given
            // bytes from beyond it.
            const DWORD recorded = std::min(header->dwBytesRecorded, header->dwBufferLength);
            if (message == MIM_LONGDATA)
                port.sysex.feed(reinterpret_cast<const std::uint8_t*>(header->lpData), recorded,
                                [this](const std::uint8_t* bytes, std::size_t length) {
                                    deliverInput(bytes, length);
                                });
            else
                port.sysex.abandon();
            // Each buffer must go back, or the driver runs out of space for long messages. One
            // returned empty, as a reset does with unused buffers, is not queued again.
            if (!port.closing && recorded > 0) api_.inAddBuffer(handle, header, sizeof *header);
            break;
        }
        default: break;
    }
}

std::vector<std::string> WinMmMidiBackend::setOpenOutputs(const std::vector<std::string>& ids) {
    // The devices are listed before the lock is taken, so a sender waits only for the closing and
    // opening.
    const std::vector<MidiPortInfo> present =
        ids.empty() ? std::vector<MidiPortInfo>{} : outputPorts();
    const std::lock_guard guard(outputLock_);
    return reconcilePorts(
        outputs_, ids, present, [this](const MidiPortInfo& info) { return openOutput(info); },
        [this](OutputPort& port) { closeOutput(port); });
}

std::unique_ptr<WinMmMidiBackend::OutputPort> WinMmMidiBackend::openOutput(
    const MidiPortInfo& info) {
    auto port = std::make_unique<OutputPort>();
    port->id = info.id;
    // An auto-reset event, not signalled at first: each successful wait clears it for the next. It
    // belongs to the port, so a failed open has to close it here, while closeOutput does so for an
    // opened port.
    port->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (port->done == nullptr) return nullptr;
    if (api_.outOpen(&port->handle, info.deviceIndex, reinterpret_cast<DWORD_PTR>(port->done), 0,
                     CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(port->done);
        return nullptr;
    }
    return port;
}

void WinMmMidiBackend::closeOutput(OutputPort& port) {
    // The reset ends any pending output before the handle closes; the event goes last because the
    // driver signals it for as long as the device is open.
    api_.outReset(port.handle);
    api_.outClose(port.handle);
    CloseHandle(port.done);
}

void WinMmMidiBackend::send(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return;
    const std::lock_guard guard(outputLock_);
    // A short message holds at most three bytes in one 32-bit value; system exclusive data and
    // anything longer needs a header and a buffer.
    if (bytes[0] == 0xF0 || length > 3) {
        // The driver reads the bytes while the message goes out: a copy of our own.
        std::vector<char> message(bytes, bytes + length);
        for (const auto& port : outputs_) sendLong(*port, message);
        return;
    }
    DWORD packed = 0;
    // The first byte goes lowest: 90 3C 64 becomes 0x00643C90.
    for (std::size_t i = 0; i < length; ++i) packed |= DWORD(bytes[i]) << (8 * i);
    for (const auto& port : outputs_) api_.outShortMsg(port->handle, packed);
}

void WinMmMidiBackend::sendLong(const OutputPort& port, std::vector<char>& message) {
    MIDIHDR header{};
    header.lpData = message.data();
    header.dwBufferLength = DWORD(message.size());
    header.dwBytesRecorded = DWORD(message.size());
    if (api_.outPrepareHeader(port.handle, &header, sizeof header) != MMSYSERR_NOERROR) return;
    if (api_.outLongMsg(port.handle, &header, sizeof header) == MMSYSERR_NOERROR) {
        // The driver sets the done flag from its own thread.
        const std::atomic_ref<DWORD> flags(header.dwFlags);
        const auto limit = std::chrono::steady_clock::now() + longMessageLimit(message.size());
        // The flag decides, not the event: a signal only ends the wait early, and one that is
        // missed or belongs to something else costs at most another turn of kDoneWaitMs.
        while ((flags.load() & MHDR_DONE) == 0) {
            if (std::chrono::steady_clock::now() >= limit) {
                // The reset makes the driver give the header back, which it must do before the
                // header is unprepared and the message's memory is released.
                api_.outReset(port.handle);
                break;
            }
            WaitForSingleObject(port.done, kDoneWaitMs);
        }
    }
    api_.outUnprepareHeader(port.handle, &header, sizeof header);
}

}  // namespace korvane::standalone::win32
