/*
 * Fills the function table with the system's WinMM functions; entries are matched to the struct's
 * fields by position, so both orders must change together, above all where neighbouring functions
 * share a signature.
 */
#include "standalone/win32/winmm_midi_api.h"

namespace korvane::standalone::win32 {

const WinMmMidiApi& WinMmMidiApi::system() {
    static const WinMmMidiApi api{
        midiInGetNumDevs,   midiInGetDevCapsW,  midiInOpen,         midiInPrepareHeader,
        midiInUnprepareHeader, midiInAddBuffer, midiInStart,        midiInStop,
        midiInReset,        midiInClose,        midiOutGetNumDevs,  midiOutGetDevCapsW,
        midiOutOpen,        midiOutShortMsg,    midiOutPrepareHeader, midiOutUnprepareHeader,
        midiOutLongMsg,     midiOutReset,       midiOutClose,
    };
    return api;
}

}  // namespace korvane::standalone::win32
