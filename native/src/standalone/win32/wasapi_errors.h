#pragma once

// The texts the WASAPI backend gives the user when a stream cannot be opened or stops.
// NAME is an endpoint's display name; result codes are written as 0x and eight upper-case
// hexadecimal digits.

#include <windows.h>

#include <cstdint>
#include <string>

namespace korvane::standalone::win32 {

std::string resultCodeText(HRESULT code);

std::string deviceNotThereText(const std::string& name);
std::string deviceNotActiveText(const std::string& name);
std::string deviceNotOpenedText(const std::string& name);
std::string deviceNoFormatText(const std::string& name);
std::string deviceChannelsText(const std::string& name, std::uint32_t mixChannels,
                               std::uint32_t wantedChannels);
std::string deviceRateText(const std::string& name, std::uint32_t rate, HRESULT code);
std::string deviceSampleFormatText(const std::string& name);
std::string streamStartText(HRESULT code);
std::string streamServicesText();

// Why a running stream on the endpoint `name` stopped.
std::string streamStoppedText(HRESULT code, const std::string& name);

}  // namespace korvane::standalone::win32
