/*
 * Holds one waiting text between threads: an offer overwrites it under the mutex, and the window
 * later moves it into the shown slot, against which further offers are compared.
 */
#include "standalone/audio_error_notice.h"

namespace korvane::standalone {

bool AudioErrorNotice::offer(const std::string& text) {
    const std::lock_guard lock(lock_);
    const bool fresh = text != pending_ && text != shown_;
    pending_ = text;
    return fresh;
}

std::optional<std::string> AudioErrorNotice::takeForShowing() {
    const std::lock_guard lock(lock_);
    if (boxOpen_) {
        pending_.clear();
        return std::nullopt;
    }
    shown_ = std::move(pending_);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    pending_.clear();
    if (shown_.empty()) return std::nullopt;
    boxOpen_ = true;
    return shown_;
}

void AudioErrorNotice::boxClosed() {
    const std::lock_guard lock(lock_);
    boxOpen_ = false;
}

void AudioErrorNotice::forgetShown() {
    const std::lock_guard lock(lock_);
    shown_.clear();
}

}  // namespace korvane::standalone
