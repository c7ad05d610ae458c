#pragma once

// What the window tests need around the program's windows under Wine: the debugger output
// caught inside the process, an audio backend that watches the real one's stream, a message
// loop that runs until something happened, and screenshots written as PNG files.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "standalone/audio_api_registry.h"

namespace korvane::standalone::testing {

// Everything written with OutputDebugString while it exists, one entry per call.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;
    void clear();

private:
    static LONG CALLBACK onException(EXCEPTION_POINTERS* exception);
    void* handler_ = nullptr;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// What the stream of the watching backend has done, written by its audio thread.
struct StreamWatch {
    std::atomic<std::uint64_t> frames{0};   // frames the host's callback was given
    std::atomic<std::uint32_t> lastBlock{0};
    std::atomic<float> peak{0.0f};          // the loudest output sample since the last reset
};

// The registry's entries with each backend wrapped so that its stream is watched in `watch`.
AudioApiRegistry watchedAudioApis(AudioApiRegistry apis, StreamWatch& watch);

// Runs the thread's messages (the settings window's keyboard handling first, as the program's
// loop does) until `done` answers true or `timeoutMs` passed; true when done. `dialog` is the
// settings window, or null. A WM_QUIT sets `quit`.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs, HWND dialog, bool* quit = nullptr);
void pumpFor(DWORD milliseconds, HWND dialog, bool* quit = nullptr);

// The window as the screen shows it, frame included, into a PNG file.
bool saveScreenshot(HWND window, const std::wstring& path);

}  // namespace korvane::standalone::testing
