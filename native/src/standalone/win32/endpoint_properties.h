#pragma once

// What the backend reads from one audio endpoint: its id, its name, what kind of device it
// is, and the format its shared-mode engine mixes in.

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdint>
#include <string>

#include "standalone/sample_format.h"
#include "win32/co_task_memory.h"

namespace korvane::standalone::win32 {

// Empty when the endpoint does not tell.
std::string endpointId(IMMDevice& device);
std::string endpointFriendlyName(IMMDevice& device);

// A capture endpoint that is a microphone, a headset or a handset.
bool isMicrophoneEndpoint(IMMDevice& device);

// The device on the far side of the endpoint's first connector is a Bluetooth device.
bool isBluetoothEndpoint(IMMDevice& device);

// Null when the client does not report it.
korvane::win32::CoTaskMemory<WAVEFORMATEX> mixFormat(IAudioClient& client);

// The sample kind of a format: for an extensible format its sub-format decides float or
// integer PCM, otherwise its tag; the container's bits decide the size.
SampleKind formatSampleKind(const WAVEFORMATEX& format);

// The speaker positions of an extensible format; 0 for any other.
DWORD formatChannelMask(const WAVEFORMATEX& format);

}  // namespace korvane::standalone::win32
