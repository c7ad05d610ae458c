#pragma once

// One end of the socket pair between the plug-in and its faceplate program, as lines in and
// lines out, never blocking: reads take what has arrived, and writes that the socket cannot
// take yet wait in memory until it can. Each side drives it from its own loop.

#include <cstddef>
#include <optional>
#include <string>

#include "webview/linux/faceplate_protocol.h"

namespace korvane::webview::faceplate {

class LineChannel {
public:
    // Takes over `fd` (a stream socket) and makes it non-blocking; lines longer than maxLine
    // are skipped.
    LineChannel(int fd, std::size_t maxLine);
    ~LineChannel();
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    int fd() const { return fd_; }
    // False once the other side has gone (end of stream, an error, or a backlog it never
    // takes); nothing more is read or written then.
    bool isOpen() const { return open_; }

    // Reads what has arrived, without blocking.
    void receive();
    // The next complete line that has arrived.
    std::optional<std::string> nextLine() { return reader_.next(); }

    // Queues a line (with its break) and writes as much as the socket takes.
    void send(const std::string& line);
    // Writes what waits, as far as the socket takes it.
    void flush();
    bool hasPendingOutput() const { return written_ < pending_.size(); }

private:
    void fail();

    int fd_;
    bool open_ = true;
    LineReader reader_;
    std::string pending_;      // output not yet taken by the socket
    std::size_t written_ = 0;  // of pending_
};

}  // namespace korvane::webview::faceplate
