#pragma once

// The WinMM MIDI functions the backend calls, as a table: the program uses the system's,
// tests give stand-ins that play the driver's part (no MIDI devices exist where they run).

#include <windows.h>
#include <mmsystem.h>

namespace korvane::standalone::win32 {

struct WinMmMidiApi {
    UINT(WINAPI* inGetNumDevs)();
    MMRESULT(WINAPI* inGetDevCaps)(UINT_PTR device, LPMIDIINCAPSW caps, UINT size);
    MMRESULT(WINAPI* inOpen)(LPHMIDIIN handle, UINT device, DWORD_PTR callback,
                             DWORD_PTR instance, DWORD flags);
    MMRESULT(WINAPI* inPrepareHeader)(HMIDIIN handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* inUnprepareHeader)(HMIDIIN handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* inAddBuffer)(HMIDIIN handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* inStart)(HMIDIIN handle);
    MMRESULT(WINAPI* inStop)(HMIDIIN handle);
    MMRESULT(WINAPI* inReset)(HMIDIIN handle);
    MMRESULT(WINAPI* inClose)(HMIDIIN handle);

    UINT(WINAPI* outGetNumDevs)();
    MMRESULT(WINAPI* outGetDevCaps)(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size);
    MMRESULT(WINAPI* outOpen)(LPHMIDIOUT handle, UINT device, DWORD_PTR callback,
                              DWORD_PTR instance, DWORD flags);
    MMRESULT(WINAPI* outShortMsg)(HMIDIOUT handle, DWORD message);
    MMRESULT(WINAPI* outPrepareHeader)(HMIDIOUT handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* outUnprepareHeader)(HMIDIOUT handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* outLongMsg)(HMIDIOUT handle, LPMIDIHDR header, UINT size);
    MMRESULT(WINAPI* outReset)(HMIDIOUT handle);
    MMRESULT(WINAPI* outClose)(HMIDIOUT handle);

    // The system's functions.
    static const WinMmMidiApi& system();
};

}  // namespace korvane::standalone::win32
