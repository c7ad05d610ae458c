#pragma once

// "--list-audio-devices": every audio API with its devices and every MIDI port, as plain text
// for people and for support requests. Touches neither the plug-in nor any file.

#include <cstdio>
#include <string>
#include <vector>

#include "standalone/platform.h"

namespace korvane::standalone {

inline constexpr const char* kListAudioDevicesOption = "--list-audio-devices";

// Whether the option is among the arguments after the program's own path: exactly, in any
// position.
bool hasListAudioDevicesOption(const std::vector<std::string>& arguments);

// When the option is given, prints the listing to `output`, flushes it and answers true;
// otherwise answers false and prints nothing.
bool listAudioDevices(const std::vector<std::string>& arguments, const StandalonePlatform& platform,
                      std::FILE* output);

}  // namespace korvane::standalone
