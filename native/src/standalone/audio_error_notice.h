#pragma once

// The main window's audio error box: a failure text offered from any thread is shown once,
// one box at a time. A text equal to the one waiting or the one on screen is not shown again;
// texts arriving while a box is open are dropped.

#include <mutex>
#include <optional>
#include <string>

namespace korvane::standalone {

class AudioErrorNotice {
public:
    // Any thread. Keeps the text as the one waiting; true when the window should be told to
    // show it (it differs from the waiting and the shown text).
    bool offer(const std::string& text);
    // Main thread, when told. The text to put into a box now, which is then open, or nothing
    // (a box is open: the waiting text is dropped; or nothing is waiting).
    std::optional<std::string> takeForShowing();
    // Main thread: the box was closed.
    void boxClosed();
    // Main thread: audio has run long enough that the text shown last may be shown again.
    void forgetShown();

private:
    std::mutex lock_;
    std::string pending_;
    std::string shown_;
    bool boxOpen_ = false;
};

}  // namespace korvane::standalone
