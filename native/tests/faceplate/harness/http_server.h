#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the bridge harness: GET requests only, one
// response per connection. It never blocks: the harness's loop polls its sockets along with
// everything else.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

struct HttpResponse {
    int status = 404;
    std::string reason = "Not Found";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

class HttpServer {
public:
    // Answers the request target (path and query) of a GET.
    using Handler = std::function<HttpResponse(std::string_view target)>;

    // Listens on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return port_; }

    // The sockets to poll, and the work to do once poll has said which are ready.
    void addPollEntries(std::vector<pollfd>& entries) const;
    void serve(const std::vector<pollfd>& entries);

private:
    struct Connection {
        std::string received;
        std::string unsent;
    };
    void accept();
    // False when the connection is over: the peer left, or asked too much.
    bool receive(int socket, Connection& connection);
    static std::string responseText(const HttpResponse& response);

    Handler handler_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::map<int, Connection> connections_;
};

}  // namespace korvane::testing
