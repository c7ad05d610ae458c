/*
 * Answers GET requests on a loopback port for a caller that owns the poll loop: addPollEntries
 * lists the sockets to wait for, and serve handles those that poll found ready, on the caller's
 * thread. A connection carries one request. Its bytes gather in received until the blank line
 * after the headers, the handler's response is laid out in unsent, and the socket is closed once
 * that has gone out. Whether unsent is empty decides both what a connection is polled for and what
 * serve does with it.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace korvane::testing {
namespace {

// Far more than any request the page makes; a longer one is not answered.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

void makeNonBlocking(int socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK); }

}  // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        // The destructor does not run when the constructor throws, so the socket is closed here.
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // accept() loops until there is nobody left waiting; on a blocking socket that last call would
    // hang the caller's loop.
    makeNonBlocking(listener_);
    port_ = ntohs(address.sin_port);
}

HttpServer::~HttpServer() {
    for (const auto& entry : connections_) ::close(entry.first);
    ::close(listener_);
}

void HttpServer::addPollEntries(std::vector<pollfd>& entries) const {
    entries.push_back({listener_, POLLIN, 0});
    // Asks for POLLOUT only with something to send: an idle socket is nearly always writable, and
    // poll would return at once.
    for (const auto& [socket, connection] : connections_)
        entries.push_back({socket, short(connection.unsent.empty() ? POLLIN : POLLOUT), 0});
}

void HttpServer::serve(const std::vector<pollfd>& entries) {
    for (const pollfd& entry : entries) {
        if (entry.revents == 0) continue;
        if (entry.fd == listener_) {
            accept();
            continue;
        }
        const auto found = connections_.find(entry.fd);
        // The caller's list may hold descriptors of its own, such as standard input.
        if (found == connections_.end()) continue;
        Connection& connection = found->second;
        bool done = (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && connection.unsent.empty();
        if (!done && connection.unsent.empty()) {
            done = !receive(entry.fd, connection);
        } else if (!done) {
            // MSG_NOSIGNAL turns a vanished peer into an error instead of a signal that ends the
            // program. A partial send is normal: of 5000 bytes with 2000 taken, 3000 wait for the
            // next round.
            const ssize_t sent = ::send(entry.fd, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
            if (sent > 0) connection.unsent.erase(0, std::size_t(sent));
            done = connection.unsent.empty() || (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (done) {
            ::close(entry.fd);
            connections_.erase(found);
        }
    }
}

void HttpServer::accept() {
    for (;;) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) return;
        makeNonBlocking(socket);
        connections_[socket];
    }
}

// Returns whether to keep the connection; on false, serve closes it.
bool HttpServer::receive(int socket, Connection& connection) {
    char buffer[4096];
    const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
    // Closed before asking anything, as speculative connections are.
    if (count == 0) return false;
    if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    connection.received.append(buffer, std::size_t(count));
    if (connection.received.find("\r\n\r\n") == std::string::npos)
        return connection.received.size() <= kMaxRequestBytes;

    // "GET /path?query HTTP/1.1"
    const std::string& request = connection.received;
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4.
    const std::size_t methodEnd = request.find(' ');
    const std::size_t targetEnd = request.find(' ', methodEnd + 1);
    HttpResponse response;
    if (methodEnd == std::string::npos || targetEnd == std::string::npos ||
        request.compare(0, methodEnd, "GET") != 0) {
        response.status = 405;
        response.reason = "Method Not Allowed";
    } else {
        response = handler_(std::string_view(request).substr(methodEnd + 1, targetEnd - methodEnd - 1));
    }
    // Never empty, as it starts with the status line, so the next round polls for writing.
    connection.unsent = responseText(response);
    return true;
}

std::string HttpServer::responseText(const HttpResponse& response) {
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + response.body;
}

}  // namespace korvane::testing
