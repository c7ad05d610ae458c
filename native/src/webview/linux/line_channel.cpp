#include "webview/linux/line_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korvane::webview::faceplate {
namespace {

// Output the other side has not taken. Past this it is taken for hung, and the connection ends
// rather than the memory growing without bound.
constexpr std::size_t kMaxBacklog = std::size_t(64) << 20;
// Read at most this much per call, so a flood cannot hold the loop; the rest wakes it again.
constexpr std::size_t kMaxReadPerCall = std::size_t(4) << 20;

}  // namespace

LineChannel::LineChannel(int fd, std::size_t maxLine) : fd_(fd), reader_(maxLine) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) fail();
}

LineChannel::~LineChannel() { ::close(fd_); }

void LineChannel::fail() {
    open_ = false;
    pending_.clear();
    written_ = 0;
    // The other side sees its end of the stream at once.
    ::shutdown(fd_, SHUT_RDWR);
}

void LineChannel::receive() {
    char buffer[65536];
    for (std::size_t total = 0; open_ && total < kMaxReadPerCall;) {
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        if (count > 0) {
            reader_.append(buffer, std::size_t(count));
            total += std::size_t(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            fail();
        }
    }
}

void LineChannel::send(const std::string& line) {
    if (!open_) return;
    if (pending_.size() - written_ + line.size() > kMaxBacklog) {
        fail();
        return;
    }
    pending_ += line;
    flush();
}

void LineChannel::flush() {
    while (open_ && hasPendingOutput()) {
        // MSG_NOSIGNAL: a closed peer gives an error here, never SIGPIPE in the host.
        const ssize_t count =
            ::send(fd_, pending_.data() + written_, pending_.size() - written_, MSG_NOSIGNAL);
        if (count >= 0) {
            written_ += std::size_t(count);
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else {
            fail();
        }
    }
    if (!hasPendingOutput()) {
        pending_.clear();
        written_ = 0;
    }
}

}  // namespace korvane::webview::faceplate
