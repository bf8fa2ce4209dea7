#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zclient::testing {

// A request as the server read it off the socket.
struct ReceivedRequest {
    std::string raw;      // request line and headers, CR LF included, up to the blank line
    std::string method;   // "GET"
    std::string target;   // "/zclient/menu.php?id=-1&version=2"
    std::string path;     // target without its query: "/zclient/menu.php"
    std::string version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent

    // The value of the first header with this name (case-insensitive), or "".
    std::string header(const std::string& name) const;
};

// What the server does with one connection once it has read the request.
struct Reply {
    std::string bytes;                      // written as they are: status line, headers, body
    std::chrono::milliseconds delay{0};     // wait this long before writing anything
    bool closeWithoutReply = false;         // close at once, writing nothing
    bool resetAfterBytes = false;           // after writing bytes, abort with a TCP reset
    std::size_t trickleBytesPerSecond = 0;  // write bytes this slowly (0: at once)
    bool holdOpen = false;                  // after writing, keep the connection open until the
                                            // server is destroyed or the peer closes (a silent
                                            // server)
    std::size_t trickleFrom = 0;            // when trickling, write this many bytes at once first
                                            // (a head at once, then a slow body)

    // A complete HTTP/1.1 reply with Content-Length and "Connection: close"
    // (1xx, 204 and 304 get neither a length nor the body).
    static Reply http(int status, std::string body, std::string contentType = "text/html",
                      std::vector<std::pair<std::string, std::string>> extraHeaders = {});
};

// An HTTP server on 127.0.0.1 with a port the system picks, serving each
// connection on a thread of its own with whatever the handler replies. The
// destructor stops it and joins every thread, never hanging on a held-open
// or trickling connection. The handler runs on the connection's thread, so on
// several threads at once when connections overlap.
//
// Each connection serves one request: the head is read up to the blank line,
// a body of the stated Content-Length is read and dropped, and after a normal
// reply the server closes its side and waits briefly for the peer's close, so
// that a keep-alive client (Chromium) sees an orderly end, never a reset.
class LoopbackServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // Thread-safe snapshots of what has been received so far.
    std::vector<ReceivedRequest> requests() const;
    std::size_t requestCount() const;
    // How many of the received requests had this path.
    std::size_t requestCount(const std::string& path) const;
    // Connections accepted so far, with a request on them or not.
    std::size_t connectionCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zclient::testing
