/*
 * Builds the English sentences shown when a stream fails to open or stops. Texts about a device
 * that carry no number or code go through deviceText, so they share one opening. Those that report
 * a failed call embed its result through resultCodeText. streamStoppedText first picks a sentence
 * by result code and falls back to the raw code for the rest.
 */
#include "standalone/win32/wasapi_errors.h"

#include <audioclient.h>
#include <fmt/format.h>

namespace korvane::standalone::win32 {
namespace {

// `what` must be a whole predicate with its full stop, since nothing is added after it.
std::string deviceText(const std::string& name, const char* what) {
    return fmt::format("The audio device {} {}", name, what);
}

}  // namespace

std::string resultCodeText(HRESULT code) {
    // HRESULT is signed and failures are negative. Without the cast E_FAIL would print as a minus
    // sign and 7FFFBFFB rather than 0x80004005.
    return fmt::format("0x{:08X}", std::uint32_t(code));
}

std::string deviceNotThereText(const std::string& name) {
    return deviceText(name, "is not there.");
}

std::string deviceNotActiveText(const std::string& name) {
    return deviceText(name, "is not connected or is disabled.");
}

std::string deviceNotOpenedText(const std::string& name) {
    return deviceText(name, "could not be opened.");
}

std::string deviceNoFormatText(const std::string& name) {
    return deviceText(name, "does not report its format.");
}

std::string deviceChannelsText(const std::string& name, std::uint32_t mixChannels,
                               std::uint32_t wantedChannels) {
    return fmt::format("The audio device {} has {} channels, not {}.", name, mixChannels,
                       wantedChannels);
}

std::string deviceRateText(const std::string& name, std::uint32_t rate, HRESULT code) {
    return fmt::format("The audio device {} could not be opened at {} Hz ({}).", name, rate,
                       resultCodeText(code));
}

std::string deviceSampleFormatText(const std::string& name) {
    return deviceText(name, "has a sample format this application cannot use.");
}

std::string streamStartText(HRESULT code) {
    return fmt::format("The audio stream could not be started ({}).", resultCodeText(code));
}

std::string streamServicesText() { return "The audio stream could not be opened."; }

std::string streamStoppedText(HRESULT code, const std::string& name) {
    switch (code) {
        case AUDCLNT_E_DEVICE_INVALIDATED:
            return deviceText(name,
                              "was disconnected, disabled, stopped responding, or its format "
                              "was changed.");
        // The service serves all endpoints, so this text leaves `name` out.
        case AUDCLNT_E_SERVICE_NOT_RUNNING: return "The Windows audio service stopped.";
        case AUDCLNT_E_RESOURCES_INVALIDATED: return deviceText(name, "was reset.");
        // Other codes stay in the text, so a user's report still tells which result ended the
        // stream.
        default:
            return fmt::format("The audio stream on {} stopped ({}).", name,
                               resultCodeText(code));
    }
}

}  // namespace korvane::standalone::win32
