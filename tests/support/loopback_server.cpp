#include "tests/support/loopback_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "tests/support/socket_api.h"

namespace zclient::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often blocking waits look at the stop flag; shutdown() wakes most of
// them sooner, this bounds the rest.
constexpr milliseconds kPollSlice{50};
// A request head larger than this is not a request we serve.
constexpr std::size_t kMaxHead = 64 * 1024;
// A request body up to this size is read and dropped; Chromium would see a
// reset if we closed with its body still unread.
constexpr std::size_t kMaxDrainedBody = 16 * 1024 * 1024;
// A wait with no deadline of its own; only the stop flag or the peer ends it.
constexpr milliseconds kForever = std::chrono::hours(24);
// After our reply, how long we wait for the peer's own close before closing.
constexpr milliseconds kLingerForPeer{1000};

using net::Handle;

// An owned socket.
class Socket {
public:
    Socket() = default;
    explicit Socket(Handle fd) : fd_(fd) {}
    ~Socket() { close(); }
    // The source is left invalid, so its destructor does not close the handle that has moved here.
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, net::kInvalid)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, net::kInvalid);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    Handle fd() const { return fd_; }
    bool valid() const { return fd_ != net::kInvalid; }
    void close() {
        // The handle is cleared as it is closed, so a second call, or the destructor after an
        // explicit close, does nothing.
        if (valid()) net::close(std::exchange(fd_, net::kInvalid));
    }

private:
    Handle fd_ = net::kInvalid;
};

// Call this straight after the failing call, because another system call in between may overwrite
// the error code.
[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(net::lastError(), std::system_category(), what);
}

// Changes ASCII letters only, so header names compare the same in any locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text. A trailing
// CR goes too, but not a leading one.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits a request head (request line and header lines, up to the blank line).
ReceivedRequest parseHead(std::string raw) {
    ReceivedRequest request;
    // All views below point into raw, so raw may be moved into the request only after the loop has
    // copied out every piece.
    std::string_view rest(raw);
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // Without a final LF the rest of the text is the last line, and the emptied view ends the
        // loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        if (first) {
            first = false;
            const std::size_t sp1 = line.find(' ');
            const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            request.method = std::string(line.substr(0, sp1));
            if (sp1 != std::string_view::npos) {
                // For "GET /a?id=1 HTTP/1.1", sp1 is 3 and sp2 is 11, so the target is the 7
                // characters "/a?id=1" and the path becomes "/a". With no second space the count
                // is huge, substr stops at the end of the line, and version stays empty.
                request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
            }
            if (sp2 != std::string_view::npos) request.version = std::string(line.substr(sp2 + 1));
            request.path = request.target.substr(0, request.target.find('?'));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // A line with no colon is kept as a name with an empty value, so a malformed header
            // still shows up in the parsed list.
            request.headers.emplace_back(std::string(trimmed(line)), std::string());
        } else {
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(trimmed(line.substr(colon + 1))));
        }
    }
    request.raw = std::move(raw);
    return request;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// A header sent with an empty value looks the same as one that is absent; search headers directly
// to tell them apart.
std::string ReceivedRequest::header(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers) {
        if (lower(key) == wanted) return value;
    }
    return {};
}

Reply Reply::http(int status, std::string body, std::string contentType,
                  std::vector<std::pair<std::string, std::string>> extraHeaders) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    // These statuses carry no body, so no length either.
    const bool bodiless = (status >= 100 && status < 200) || status == 204 || status == 304;
    if (!contentType.empty() && !bodiless) out += "Content-Type: " + contentType + "\r\n";
    // Counts bytes, not characters: the body "hello" gives 5. The client relies on this to know
    // where the body ends.
    if (!bodiless) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    // Extra headers are added after the built-in ones and replace nothing, so passing "Connection"
    // here sends that header twice.
    for (const auto& [name, value] : extraHeaders) out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (!bodiless) out += body;
    Reply reply;
    reply.bytes = std::move(out);
    return reply;
}

struct LoopbackServer::State {
    struct Connection {
        Socket socket;  // closed only under the mutex, so stop() never hits a reused number
        std::thread thread;
        // Set under the mutex as the thread's last step, once serve() has returned; it tells
        // reapFinished() that joining will not block for long.
        bool finished = false;
    };

    Handler handler;
    Socket listener;
    std::uint16_t port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<ReceivedRequest> received;
    std::list<Connection> connections;
    std::size_t acceptedCount = 0;

    bool stopRequested() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Sleeps up to `span`; false when the server is stopping.
    bool sleepFor(milliseconds span) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping and after each wake-up, so a stop that came
        // earlier returns at once and a spurious wake-up does not cut the sleep short.
        return !wake.wait_for(lock, span, [this] { return stopping; });
    }

    // Waits for `events` on fd for at most `span`, waking in slices to look at
    // the stop flag. Returns the poll revents, 0 on time-out, -1 when stopping.
    int waitFor(Handle fd, short events, milliseconds span) {
        const auto deadline = Clock::now() + span;
        for (;;) {
            if (stopRequested()) return -1;
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            // The remainder is cut to whole milliseconds, so less than one left counts as a
            // time-out.
            if (left.count() <= 0) return 0;
            pollfd p{fd, events, 0};
            // With 120 ms left the polls last at most 50, 50 and then about 20 ms, with the stop
            // flag checked before each.
            const int n = net::poll(p, static_cast<int>(std::min(left, kPollSlice).count()));
            if (n > 0) return p.revents;
            // An interrupted poll is simply retried. Other failures come back as POLLERR, a
            // positive value, so they are not mistaken for a time-out or a stop.
            if (n < 0 && !net::interrupted(net::lastError())) return POLLERR;
        }
    }

    // Reads the request head; false when the peer closed, sent garbage or
    // the server is stopping first.
    bool readHead(Handle fd, std::string& head, std::string& extra) {
        std::string buffer;
        char chunk[4096];
        for (;;) {
            // The whole buffer is searched again after each read, because the blank line may be
            // split between two reads.
            const std::size_t end = buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                head = buffer.substr(0, end + 4);
                // One read may run past the head; these first body bytes must be counted by the
                // caller, or it would wait for bytes that have already arrived.
                extra = buffer.substr(end + 4);
                return true;
            }
            // Checked before each read, so the buffer can pass the limit by at most one chunk.
            if (buffer.size() > kMaxHead) return false;
            const int ready = waitFor(fd, POLLIN, kForever);
            if (ready <= 0) return false;
            const std::ptrdiff_t n = net::receive(fd, chunk, sizeof chunk);
            if (n <= 0) {
                if (n < 0 && net::interrupted(net::lastError())) continue;
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Reads and drops `count` bytes of request body.
    void drain(Handle fd, std::size_t count) {
        char chunk[4096];
        while (count > 0) {
            // The time limit applies to each wait, not to the whole body, so a slow sender that
            // keeps sending is read to the end.
            if (waitFor(fd, POLLIN, kLingerForPeer) <= 0) return;
            // Asks for no more than what is left of the body, so the count cannot wrap below zero.
            const std::ptrdiff_t n = net::receive(fd, chunk, std::min(count, sizeof chunk));
            if (n <= 0) return;
            count -= static_cast<std::size_t>(n);
        }
    }

    // Writes all of `data`; false when the peer went away or we are stopping.
    bool writeAll(Handle fd, std::string_view data) {
        while (!data.empty()) {
            const int ready = waitFor(fd, POLLOUT, kForever);
            if (ready < 0 || (ready & (POLLERR | POLLHUP))) return false;
            if (!(ready & POLLOUT)) continue;
            const std::ptrdiff_t n = net::send(fd, data.data(), data.size());
            if (n < 0) {
                if (net::retrySend(net::lastError())) continue;
                return false;
            }
            // A send may take only part of the data; the loop goes on with the rest.
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Writes `data` at about `perSecond` bytes a second: the first byte at
    // once, each further one when it is due.
    bool trickle(Handle fd, std::string_view data, std::size_t perSecond) {
        // The amount due is worked out from the start time rather than from the last write, so
        // late wake-ups are caught up and do not slow the overall rate. perSecond must not be 0,
        // as it is a divisor below; serve() calls this only for a positive rate.
        const auto start = Clock::now();
        std::size_t sent = 0;
        while (sent < data.size()) {
            const auto elapsed =
                std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
            const std::size_t due =
                std::min(data.size(), 1 + static_cast<std::size_t>(elapsed) * perSecond / 1000);
            if (due > sent) {
                if (!writeAll(fd, data.substr(sent, due - sent))) return false;
                sent = due;
                continue;
            }
            // The time the next byte is due, rounded up. At 3 bytes a second with 1 sent, this is
            // 334 ms, when due becomes 2; at 333 ms it would still be 1 and the loop would wake
            // for nothing.
            const auto nextAt = static_cast<long long>((sent * 1000 + perSecond - 1) / perSecond);
            const milliseconds wait{std::max<long long>(1, nextAt - elapsed)};
            if (!sleepFor(wait)) return false;
        }
        return true;
    }

    // Closes the connection's socket, aborting it with a reset when asked.
    void closeSocket(Connection& connection, bool reset) {
        std::lock_guard lock(mutex);
        if (reset && connection.socket.valid()) {
            // Lingering switched on with a zero time-out makes close send a reset instead of a
            // FIN.
            const linger abort{1, 0};
            ::setsockopt(connection.socket.fd(), SOL_SOCKET, SO_LINGER,
                         reinterpret_cast<const char*>(&abort), sizeof abort);
        }
        connection.socket.close();
    }

    void serve(Connection& connection) {
        const Handle fd = connection.socket.fd();  // stays open until closeSocket below
        std::string head, extra;
        if (!readHead(fd, head, extra)) {
            closeSocket(connection, false);
            return;
        }
        ReceivedRequest request = parseHead(std::move(head));
        const std::string length = request.header("Content-Length");
        if (!length.empty()) {
            // Text that is not a number parses as 0 and drains nothing. With 100 declared and 30
            // bytes already in extra, 70 are drained; a body over the limit is left unread.
            const unsigned long long declared = std::strtoull(length.c_str(), nullptr, 10);
            if (declared <= kMaxDrainedBody && declared > extra.size()) {
                drain(fd, static_cast<std::size_t>(declared) - extra.size());
            }
        }
        {
            // Recorded before the handler runs, so a test that has the reply in hand will find its
            // request in requests().
            std::lock_guard lock(mutex);
            received.push_back(request);
        }

        Reply reply;
        try {
            reply = handler(request);
        } catch (...) {
            // An exception leaving a thread's function would end the whole test program, so it
            // becomes a 500 reply.
            reply = Reply::http(500, "handler failed", "text/plain");
        }

        if (reply.delay.count() > 0 && !sleepFor(reply.delay)) {
            closeSocket(connection, false);
            return;
        }
        if (reply.closeWithoutReply) {
            closeSocket(connection, false);
            return;
        }
        const std::string_view bytes(reply.bytes);
        // With 200 bytes and trickleFrom 80, 80 go at once and 120 are trickled. If trickleFrom
        // covers the whole reply, trickle() is not called.
        const std::size_t atOnce = reply.trickleBytesPerSecond > 0
                                       ? std::min(reply.trickleFrom, bytes.size())
                                       : bytes.size();
        const bool written = writeAll(fd, bytes.substr(0, atOnce)) &&
                             (atOnce == bytes.size() ||
                              trickle(fd, bytes.substr(atOnce), reply.trickleBytesPerSecond));
        if (!written) {
            closeSocket(connection, false);
            return;
        }
        // Tested before holdOpen, so a reply that sets both is reset.
        if (reply.resetAfterBytes) {
            closeSocket(connection, true);
            return;
        }
        if (reply.holdOpen) {
            holdUntilStopOrPeerClose(fd);
            closeSocket(connection, false);
            return;
        }
        // Our FIN first, then wait for the peer's: closing with unread input
        // would turn the FIN into a reset and cut off the reply's tail.
        ::shutdown(fd, net::kShutWrite);
        discardUntilPeerClose(fd, kLingerForPeer);
        closeSocket(connection, false);
    }

    void holdUntilStopOrPeerClose(Handle fd) {
        char chunk[4096];
        for (;;) {
            const int ready = waitFor(fd, POLLIN, kForever);
            if (ready <= 0) return;
            // Input is read and thrown away; left unread, it would make each poll return at once
            // and hide the peer's close behind it.
            const std::ptrdiff_t n = net::receive(fd, chunk, sizeof chunk);
            if (n == 0 || (n < 0 && !net::interrupted(net::lastError()))) return;
        }
    }

    void discardUntilPeerClose(Handle fd, milliseconds span) {
        // One deadline covers the whole loop, so a peer that keeps sending cannot extend the wait.
        const auto deadline = Clock::now() + span;
        char chunk[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return;
            if (waitFor(fd, POLLIN, left) <= 0) return;
            const std::ptrdiff_t n = net::receive(fd, chunk, sizeof chunk);
            if (n == 0 || (n < 0 && !net::interrupted(net::lastError()))) return;
        }
    }

    // Joins the threads of connections that have ended; keeps a long-lived
    // server (a browser test's) from piling them up.
    void reapFinished() {
        std::list<Connection> done;
        {
            std::lock_guard lock(mutex);
            for (auto it = connections.begin(); it != connections.end();) {
                // Taken before the splice, which moves the node to the other list, where the
                // iterator would go on walking. Splicing keeps the element's address, so the
                // thread's reference stays good.
                auto next = std::next(it);
                if (it->finished) done.splice(done.end(), connections, it);
                it = next;
            }
        }
        // Joined outside the mutex, so other connections are not held up meanwhile.
        for (auto& connection : done) connection.thread.join();
    }

    void acceptLoop() {
        for (;;) {
            const int ready = waitFor(listener.fd(), POLLIN, kForever);
            if (ready < 0) return;
            reapFinished();
            if (ready == 0 || !(ready & POLLIN)) {
                if (ready & (POLLERR | POLLHUP | POLLNVAL)) return;
                continue;
            }
            Socket accepted(net::accept(listener.fd()));
            if (!accepted.valid()) {
                if (net::retryAccept(net::lastError())) continue;
                return;
            }
            std::lock_guard lock(mutex);
            if (stopping) return;
            ++acceptedCount;
            Connection& connection = connections.emplace_back();
            connection.socket = std::move(accepted);
            connection.thread = std::thread([this, &connection] {
                serve(connection);
                std::lock_guard done(mutex);
                connection.finished = true;
            });
        }
    }

    // The accept thread must be joined first; after that the list no longer changes and can be
    // walked without the mutex.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Wakes the accept and every blocked read or write at once.
            if (listener.valid()) ::shutdown(listener.fd(), net::kShutBoth);
            for (auto& connection : connections) {
                if (connection.socket.valid()) ::shutdown(connection.socket.fd(), net::kShutBoth);
            }
        }
        wake.notify_all();
        if (acceptThread.joinable()) acceptThread.join();
        // No thread adds connections any more; every one ends within a slice.
        for (auto& connection : connections) {
            // Holding the mutex here would deadlock, since connection threads take it to check the
            // flag, close their socket and set finished. A handler that is still running is waited
            // for, as the flag does not interrupt it.
            if (connection.thread.joinable()) connection.thread.join();
        }
        connections.clear();
    }
};

LoopbackServer::LoopbackServer(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);
    state_->listener = Socket(net::stream());
    if (!state_->listener.valid()) throwErrno("socket");
    net::allowQuickRebind(state_->listener.fd());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below reads back which one it chose.
    address.sin_port = 0;
    if (::bind(state_->listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throwErrno("bind");
    }
    if (::listen(state_->listener.fd(), 64) != 0) throwErrno("listen");
    socklen_t size = sizeof address;
    if (::getsockname(state_->listener.fd(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throwErrno("getsockname");
    }
    state_->port = ntohs(address.sin_port);
    // Started last, when the listener and port are ready. The raw pointer stays good because the
    // destructor stops and joins the threads before state_ is freed.
    state_->acceptThread = std::thread([state = state_.get()] { state->acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    state_->stop();
}

std::uint16_t LoopbackServer::port() const {
    return state_->port;
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->received.size();
}

std::size_t LoopbackServer::connectionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->acceptedCount;
}

std::size_t LoopbackServer::requestCount(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    // Matches the exact path without its query: "/a?id=1" counts for "/a", but "/A" does not.
    return static_cast<std::size_t>(
        std::count_if(state_->received.begin(), state_->received.end(),
                      [&](const ReceivedRequest& r) { return r.path == path; }));
}

}  // namespace zclient::testing
