/*
 * Answers the winmm MIDI calls from memory, through a function table whose entries find their fake
 * by a file-wide pointer, since the C signatures carry no context. Opening a port appends it to a
 * list and hands out its position as the handle; later calls turn the handle back into that entry.
 * Tests deliver input by running the registered callback on their own thread, and read back what
 * was sent and called. Long output messages are finished by worker threads, which the destructor
 * joins. A fake must be constructed before the table is used and outlast the last call through it.
 */
#include "fake_winmm.h"

#include <map>
#include <thread>

namespace korvane::standalone::testing {

struct FakeWinMm::State {
    FakeWinMm* owner = nullptr;
    // Guards sent and calls; outputs and completions are touched without it.
    mutable std::mutex lock;
    std::vector<OutputEvent> sent;
    std::vector<std::string> calls;
    struct Output {
        UINT device = 0;
        // The event given to outOpen, signalled when a long message is done.
        HANDLE event = nullptr;
        bool closed = false;
    };
    // Closing only marks an entry and nothing is erased, so the handles of other ports keep their
    // meaning.
    std::vector<Output> outputs;
    std::vector<std::thread> completions;

    void log(const char* name, UINT device) {
        const std::lock_guard guard(lock);
        calls.push_back(std::string(name) + " " + std::to_string(device));
    }
};

namespace {

// The fake that the table serves: the one constructed last, null once a fake is destroyed.
FakeWinMm::State* current = nullptr;

// Handles are 1-based indices into the opened lists, inputs and outputs apart.
std::size_t inputIndex(HMIDIIN handle) { return reinterpret_cast<std::uintptr_t>(handle) - 1; }
// Handle 1 is index 0. A null handle wraps round to the largest index, which the bounds check in
// output() rejects.
std::size_t outputIndex(HMIDIOUT handle) { return reinterpret_cast<std::uintptr_t>(handle) - 1; }

// Null for a handle that was never given out; a closed port is still found. The pointer goes into
// a vector, so it holds only until the next inOpen.
FakeWinMm::OpenInput* openInput(HMIDIIN handle) {
    auto& opened = current->owner->openedInputs;
    const std::size_t index = inputIndex(handle);
    return index < opened.size() ? &opened[index] : nullptr;
}

// The device field is a position in the full list, not the number the caller opened, so unplugging
// another device does not redirect an open port.
bool inputPresent(const FakeWinMm::OpenInput& port) {
    return port.device < current->owner->inputs.size() &&
           current->owner->inputs[port.device].present;
}

template <typename Caps>
MMRESULT devCaps(const std::vector<FakeMidiDevice>& devices, UINT_PTR device, Caps* caps) {
    std::size_t present = 0;
    for (const FakeMidiDevice& d : devices) {
        if (!d.present) continue;
        if (present++ == device) {
            *caps = {};
            // The structure was just zeroed and one character is held back, so a name that is too
            // long is cut and still terminated.
            wcsncpy(caps->szPname, d.productName.c_str(), MAXPNAMELEN - 1);
            return MMSYSERR_NOERROR;
        }
    }
    return MMSYSERR_BADDEVICEID;
}

// The device index of the n-th present device: unplugging one renumbers the rest.
UINT presentDevice(const std::vector<FakeMidiDevice>& devices, UINT index) {
    // With devices present, absent, present, index 1 skips the middle one and gives position 2,
    // while index 2 finds nothing.
    UINT present = 0;
    for (UINT d = 0; d < devices.size(); ++d)
        if (devices[d].present && present++ == index) return d;
    // Not found. The callers log this value before testing it, so a failed open reads "inOpen
    // 4294967295".
    return UINT(-1);
}

UINT countPresent(const std::vector<FakeMidiDevice>& devices) {
    UINT count = 0;
    for (const FakeMidiDevice& d : devices) count += d.present ? 1 : 0;
    return count;
}

// Runs the client's callback synchronously on the calling thread, with the instance value from
// inOpen and a zero second parameter.
void callBack(const FakeWinMm::OpenInput& port, HMIDIIN handle, UINT message, DWORD_PTR param1) {
    reinterpret_cast<void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(
        port.callback)(handle, message, port.instance, param1, 0);
}

UINT WINAPI inGetNumDevs() { return countPresent(current->owner->inputs); }
MMRESULT WINAPI inGetDevCaps(UINT_PTR device, LPMIDIINCAPSW caps, UINT) {
    return devCaps(current->owner->inputs, device, caps);
}
MMRESULT WINAPI inOpen(LPHMIDIIN handle, UINT index, DWORD_PTR callback, DWORD_PTR instance,
                       DWORD flags) {
    const UINT device = presentDevice(current->owner->inputs, index);
    // Logged before the checks, so refused opens show up too, under the device's list position.
    current->log("inOpen", device);
    if (device == UINT(-1)) return MMSYSERR_BADDEVICEID;
    if (current->owner->inputs[device].openResult != MMSYSERR_NOERROR)
        return current->owner->inputs[device].openResult;
    if (flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
    FakeWinMm::OpenInput port;
    port.device = device;
    port.callback = callback;
    port.instance = instance;
    // The port is added first, so the new size serves as its handle: 1 for the first port, never
    // null.
    current->owner->openedInputs.push_back(port);
    *handle = reinterpret_cast<HMIDIIN>(current->owner->openedInputs.size());
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI inPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT) {
    FakeWinMm::OpenInput* port = openInput(handle);
    if (port == nullptr || !inputPresent(*port)) return MMSYSERR_NODRIVER;
    header->dwFlags |= MHDR_PREPARED;
    // Balanced by inUnprepareHeader; inClose refuses with MIDIERR_STILLPLAYING while the count is
    // above zero.
    ++port->prepared;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI inUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT) {
    FakeWinMm::OpenInput* port = openInput(handle);
    current->log("inUnprepare", port ? port->device : UINT(-1));
    if (port == nullptr || !inputPresent(*port)) return MMSYSERR_NODRIVER;
    header->dwFlags &= ~DWORD(MHDR_PREPARED);
    --port->prepared;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI inAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT) {
    FakeWinMm::OpenInput* port = openInput(handle);
    if (port == nullptr || !inputPresent(*port)) return MMSYSERR_NODRIVER;
    if (header->dwBufferLength != 4096) return MMSYSERR_INVALPARAM;
    // Clears what the last delivery left, so a buffer queued again starts out not done and empty.
    header->dwFlags &= ~DWORD(MHDR_DONE);
    header->dwBytesRecorded = 0;
    port->queued.push_back(header);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI inStart(HMIDIIN handle) {
    FakeWinMm::OpenInput* port = openInput(handle);
    current->log("inStart", port ? port->device : UINT(-1));
    if (port == nullptr) return MMSYSERR_INVALHANDLE;
    const MMRESULT result = current->owner->inputs[port->device].startResult;
    port->started = result == MMSYSERR_NOERROR;
    return result;
}
MMRESULT WINAPI inStop(HMIDIIN handle) {
    FakeWinMm::OpenInput* port = openInput(handle);
    current->log("inStop", port ? port->device : UINT(-1));
    if (port == nullptr || !inputPresent(*port)) return MMSYSERR_NODRIVER;
    port->started = false;
    return MMSYSERR_NOERROR;
}
// Like a driver: every queued buffer comes back, done and empty.
MMRESULT WINAPI inReset(HMIDIIN handle) {
    FakeWinMm::OpenInput* port = openInput(handle);
    current->log("inReset", port ? port->device : UINT(-1));
    if (port == nullptr || !inputPresent(*port)) return MMSYSERR_NODRIVER;
    std::vector<MIDIHDR*> returned;
    // The queue is emptied before the callbacks run. A callback that calls inAddBuffer then adds
    // to the fresh queue and not to the list being walked.
    returned.swap(port->queued);
    for (MIDIHDR* header : returned) {
        header->dwFlags |= MHDR_DONE;
        callBack(*port, handle, MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header));
    }
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI inClose(HMIDIIN handle) {
    FakeWinMm::OpenInput* port = openInput(handle);
    current->log("inClose", port ? port->device : UINT(-1));
    if (port == nullptr) return MMSYSERR_INVALHANDLE;
    port->closed = true;
    if (!inputPresent(*port)) return MMSYSERR_NODRIVER;
    return port->prepared > 0 ? MIDIERR_STILLPLAYING : MMSYSERR_NOERROR;
}

UINT WINAPI outGetNumDevs() { return countPresent(current->owner->outputs); }
MMRESULT WINAPI outGetDevCaps(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT) {
    return devCaps(current->owner->outputs, device, caps);
}
FakeWinMm::State::Output* output(HMIDIOUT handle) {
    const std::size_t index = outputIndex(handle);
    return index < current->outputs.size() ? &current->outputs[index] : nullptr;
}
bool outputPresent(const FakeWinMm::State::Output& port) {
    // No bounds check: the position was valid in outOpen, so a test unplugs a device by clearing
    // its present flag, not by erasing it.
    return current->owner->outputs[port.device].present;
}
MMRESULT WINAPI outOpen(LPHMIDIOUT handle, UINT index, DWORD_PTR callback, DWORD_PTR,
                        DWORD flags) {
    const UINT device = presentDevice(current->owner->outputs, index);
    current->log("outOpen", device);
    if (device == UINT(-1)) return MMSYSERR_BADDEVICEID;
    if (current->owner->outputs[device].openResult != MMSYSERR_NOERROR)
        return current->owner->outputs[device].openResult;
    if (flags != CALLBACK_EVENT || callback == 0) return MMSYSERR_INVALFLAG;
    current->outputs.push_back({device, reinterpret_cast<HANDLE>(callback)});
    *handle = reinterpret_cast<HMIDIOUT>(current->outputs.size());
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI outShortMsg(HMIDIOUT handle, DWORD message) {
    FakeWinMm::State::Output* port = output(handle);
    if (port == nullptr || port->closed) return MMSYSERR_INVALHANDLE;
    if (!outputPresent(*port)) return MMSYSERR_NODRIVER;
    const std::lock_guard guard(current->lock);
    // Unpacked from the low byte up, always as four bytes: 0x00643C90 is recorded as 90 3C 64 00.
    current->sent.push_back({port->device,
                             {std::uint8_t(message), std::uint8_t(message >> 8),
                              std::uint8_t(message >> 16), std::uint8_t(message >> 24)},
                             false});
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI outPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT) {
    FakeWinMm::State::Output* port = output(handle);
    if (port == nullptr || !outputPresent(*port)) return MMSYSERR_NODRIVER;
    header->dwFlags = MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI outUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT) {
    FakeWinMm::State::Output* port = output(handle);
    current->log("outUnprepare", port ? port->device : UINT(-1));
    if (port == nullptr || !outputPresent(*port)) return MMSYSERR_NODRIVER;
    // A header counts as finished only once the completion thread has set MHDR_DONE; until then it
    // cannot be unprepared.
    if ((header->dwFlags & MHDR_DONE) == 0) return MIDIERR_STILLPLAYING;
    header->dwFlags &= ~DWORD(MHDR_PREPARED);
    return MMSYSERR_NOERROR;
}
// The bytes go out on a thread of the driver's, which marks the header done and signals.
MMRESULT WINAPI outLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT) {
    FakeWinMm::State::Output* port = output(handle);
    if (port == nullptr || !outputPresent(*port)) return MMSYSERR_NODRIVER;
    {
        const std::lock_guard guard(current->lock);
        // Copies dwBytesRecorded bytes during the call, so the record does not depend on the
        // buffer afterwards.
        current->sent.push_back(
            {port->device,
             std::vector<std::uint8_t>(header->lpData, header->lpData + header->dwBytesRecorded),
             true});
    }
    // When this is off, the header is never marked done and the event is not signalled, as if the
    // driver hung.
    if (current->owner->outputs[port->device].completesLongMessages) {
        // Copied out because a later outOpen may move the outputs vector while the thread is
        // waiting. The header is captured by pointer and must stay alive until the thread has run.
        const HANDLE event = port->event;
        current->completions.emplace_back([header, event] {
            Sleep(20);
            // Set atomically, as the client may read the flags meanwhile, and before SetEvent, so
            // a woken waiter finds the header done.
            InterlockedOr(reinterpret_cast<volatile LONG*>(&header->dwFlags), MHDR_DONE);
            SetEvent(event);
        });
    }
    return MMSYSERR_NOERROR;
}
// A reset returns every long message still out; this driver keeps the one it was not done
// with until then.
MMRESULT WINAPI outReset(HMIDIOUT handle) {
    FakeWinMm::State::Output* port = output(handle);
    current->log("outReset", port ? port->device : UINT(-1));
    if (port == nullptr || !outputPresent(*port)) return MMSYSERR_NODRIVER;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI outClose(HMIDIOUT handle) {
    FakeWinMm::State::Output* port = output(handle);
    current->log("outClose", port ? port->device : UINT(-1));
    if (port == nullptr) return MMSYSERR_INVALHANDLE;
    port->closed = true;
    return outputPresent(*port) ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

// Filled by position, so the order must match the members of WinMmMidiApi.
const standalone::win32::WinMmMidiApi kFakeApi{
    inGetNumDevs, inGetDevCaps,   inOpen,           inPrepareHeader,  inUnprepareHeader,
    inAddBuffer,  inStart,        inStop,           inReset,          inClose,
    outGetNumDevs, outGetDevCaps, outOpen,          outShortMsg,      outPrepareHeader,
    outUnprepareHeader, outLongMsg, outReset,       outClose,
};

}  // namespace

FakeWinMm::FakeWinMm() : state_(new State) {
    state_->owner = this;
    current = state_;
}

FakeWinMm::~FakeWinMm() {
    // Joined first, because destroying a joinable std::thread ends the program. Headers and events
    // of pending messages must live until this returns.
    for (std::thread& completion : state_->completions) completion.join();
    current = nullptr;
    delete state_;
}

const standalone::win32::WinMmMidiApi& FakeWinMm::api() const { return kFakeApi; }

// Takes the port's 0-based place in opening order and throws std::out_of_range if there is none;
// the handle passed on is one higher.
void FakeWinMm::receiveShort(std::size_t opened, DWORD packed) {
    callBack(openedInputs.at(opened), reinterpret_cast<HMIDIIN>(opened + 1), MIM_DATA, packed);
}

// Fills the oldest queued buffer and hands it to the callback. With none queued the message is
// dropped, the callback is not run and the result is false. The bytes must fit in the buffer.
bool FakeWinMm::receiveLong(std::size_t opened, const std::vector<std::uint8_t>& bytes,
                            UINT message) {
    OpenInput& port = openedInputs.at(opened);
    if (port.queued.empty()) return false;
    MIDIHDR* header = port.queued.front();
    // Removed before the callback runs, so that the callback can queue the same header again
    // without it being listed twice.
    port.queued.erase(port.queued.begin());
    std::copy(bytes.begin(), bytes.end(), header->lpData);
    header->dwBytesRecorded = DWORD(bytes.size());
    header->dwFlags |= MHDR_DONE;
    callBack(port, reinterpret_cast<HMIDIIN>(opened + 1), message,
             reinterpret_cast<DWORD_PTR>(header));
    return true;
}

// Returns a copy made under the lock, so a test can examine it while more messages go out.
std::vector<FakeWinMm::OutputEvent> FakeWinMm::sent() const {
    const std::lock_guard guard(state_->lock);
    return state_->sent;
}

std::vector<std::string> FakeWinMm::calls() const {
    const std::lock_guard guard(state_->lock);
    return state_->calls;
}

}  // namespace korvane::standalone::testing
