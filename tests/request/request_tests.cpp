#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/env_guard.h"
#include "tests/support/loopback_server.h"
#include "tests/support/socket_api.h"
#include "zclient/core/http_fetch.h"
#include "zclient/core/startup.h"

namespace zclient::testing {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Short enough that a silent or trickling server ends the case in seconds.
core::HttpLimits shortLimits() {
    core::HttpLimits limits;
    limits.connect = milliseconds(2000);
    limits.stall = milliseconds(1000);
    limits.total = milliseconds(3000);
    limits.maxBody = 64 * 1024;
    return limits;
}

// An owned socket, for the few raw sockets the tests open themselves.
class Fd {
public:
    explicit Fd(net::Handle fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ != net::kInvalid) net::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    net::Handle get() const { return fd_; }

private:
    net::Handle fd_;
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port that was just bound and released, so nothing listens on it.
std::uint16_t deadPort() {
    Fd socket(net::stream());
    sockaddr_in address = loopback(0);
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    socklen_t size = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A raw client connection to the loopback server, with a receive time-out so
// that a server fault fails the test instead of hanging it.
std::unique_ptr<Fd> connectTo(std::uint16_t port) {
    auto client = std::make_unique<Fd>(net::stream());
    net::setReceiveTimeout(client->get(), 5);
    const sockaddr_in address = loopback(port);
    if (::connect(client->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        return nullptr;
    }
    return client;
}

bool sendAll(net::Handle fd, std::string_view data) {
    while (!data.empty()) {
        const std::ptrdiff_t n = net::sendWaiting(fd, data.data(), data.size());
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the server's close; `cleanEnd` tells an orderly close from a
// reset or a time-out.
struct ReadOutcome {
    std::string bytes;
    bool cleanEnd = false;
};

ReadOutcome readToEnd(net::Handle fd) {
    ReadOutcome outcome;
    char chunk[4096];
    for (;;) {
        const std::ptrdiff_t n = net::receive(fd, chunk, sizeof chunk);
        if (n > 0) {
            outcome.bytes.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        outcome.cleanEnd = n == 0;
        return outcome;
    }
}

Reply raw(std::string bytes) {
    Reply reply;
    reply.bytes = std::move(bytes);
    return reply;
}

std::string filler(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

const std::string kDescriptor = "Menu=Oyun\r\nMenuItem=Lobi,Action=http://x/\0a\r\n\0\xFF"s;
const std::string kOkHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n";

enum class Where { Server, RefusedPort, UnresolvedHost };

struct Case {
    std::string name;
    Reply reply;
    bool ok = false;
    std::string body;              // the exact body when ok
    std::optional<long> status{};  // the status a failure must report, when one arrived
    Where where = Where::Server;
    std::string error{};  // the error a failure must report, where the reason matters
};

Case succeeds(std::string name, Reply reply, std::string body) {
    Case c;
    c.name = std::move(name);
    c.reply = std::move(reply);
    c.ok = true;
    c.body = std::move(body);
    return c;
}

Case fails(std::string name, Reply reply, std::optional<long> status = std::nullopt,
           Where where = Where::Server) {
    Case c;
    c.name = std::move(name);
    c.reply = std::move(reply);
    c.status = status;
    c.where = where;
    return c;
}

Case tooLarge(std::string name, Reply reply) {
    Case c = fails(std::move(name), std::move(reply), 200);
    c.error = "reply body over the size limit";
    return c;
}

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

Reply withFlags(Reply reply, bool reset, bool hold, std::size_t trickle = 0) {
    reply.resetAfterBytes = reset;
    reply.holdOpen = hold;
    reply.trickleBytesPerSecond = trickle;
    return reply;
}

std::vector<Case> replyCases() {
    const std::string atCap = filler(64 * 1024);
    const std::string overCap = filler(200 * 1024);
    const std::string partial = kOkHead + "Content-Length: 1000\r\n\r\n" + filler(100);
    const std::string chunked = kOkHead + "Transfer-Encoding: chunked\r\n\r\n";
    Reply closed;
    closed.closeWithoutReply = true;
    // A whole reply that would take 20 s at 20 B/s: only the overall limit
    // keeps it from succeeding long after the player gave up.
    Reply trickledBody = withFlags(Reply::http(200, filler(400)), false, false, 20);
    trickledBody.trickleFrom = trickledBody.bytes.size() - 400;
    return {
        // Successes: the body byte for byte.
        succeeds("Body200KeepsNulAndCrLf", Reply::http(200, kDescriptor), kDescriptor),
        succeeds("Empty200", Reply::http(200, ""), ""),
        succeeds("NoContent204", Reply::http(204, ""), ""),
        succeeds("Continue100Then200",
                 raw("HTTP/1.1 100 Continue\r\n\r\n" + Reply::http(200, kDescriptor).bytes),
                 kDescriptor),
        // Only the final reply's headers count.
        succeeds("Continue100WithLocationThen200",
                 raw("HTTP/1.1 100 Continue\r\nLocation: /x\r\n\r\n" +
                     Reply::http(200, kDescriptor).bytes),
                 kDescriptor),
        succeeds("CloseDelimitedBody", raw(kOkHead + "\r\n" + kDescriptor), kDescriptor),
        succeeds("ChunkedBody", raw(chunked + "5\r\nMenu=\r\n3\r\nA\0\n\r\n0\r\n\r\n"s),
                 "Menu=A\0\n"s),
        succeeds("LengthExactlyAtCap", Reply::http(200, atCap), atCap),
        succeeds("CloseDelimitedExactlyAtCap", raw(kOkHead + "\r\n" + atCap), atCap),
        // Statuses and headers that make a reply a failure.
        fails("Moved301", Reply::http(301, "moved", "text/html", {{"Location", "/zclient/moved"}}),
              301),
        fails("Found302", Reply::http(302, "", "text/html", {{"Location", "/elsewhere"}}), 302),
        // A 3xx without a Location is no descriptor either.
        fails("MultipleChoices300WithoutLocation", Reply::http(300, kDescriptor), 300),
        fails("NotModified304WithoutLocation", Reply::http(304, ""), 304),
        fails("Ok200WithLocation", Reply::http(200, kDescriptor, "text/html", {{"Location", "/x"}}),
              200),
        fails("Created201WithLowerCaseLocation",
              Reply::http(201, kDescriptor, "text/html", {{"location", "/x"}}), 201),
        fails("Unauthorized401",
              Reply::http(401, "no", "text/html", {{"WWW-Authenticate", "Basic realm=\"z\""}}),
              401),
        fails("ProxyAuth407",
              Reply::http(407, "no", "text/html", {{"Proxy-Authenticate", "Basic realm=\"z\""}}),
              407),
        fails("NotFound404", Reply::http(404, "not here"), 404),
        fails("ServerError500WithBody", Reply::http(500, kDescriptor), 500),
        // Replies that are not HTTP.
        fails("GarbageStatusLine", raw("garbage\r\n\r\n" + kDescriptor)),
        fails("StatusLineWithoutCode", raw("HTTP/1.1 OK\r\n\r\n" + kDescriptor)),
        // Connections that fail or end early.
        fails("ConnectionRefused", {}, 0, Where::RefusedPort),
        fails("NameNotResolved", {}, 0, Where::UnresolvedHost),
        fails("ClosedBeforeAnyByte", closed, 0),
        fails("ResetMidBody", withFlags(raw(partial), true, false)),
        fails("ResetMidCloseDelimitedBody",
              withFlags(raw(kOkHead + "\r\n" + filler(100)), true, false)),
        fails("BodyShorterThanLength", raw(partial)),
        fails("BadChunkSize", raw(chunked + "zz\r\nabc\r\n0\r\n\r\n")),
        fails("ChunkedWithoutLastChunk", raw(chunked + "5\r\nMenu=\r\n")),
        // Replies too large to take, refused by their size, not by a limit
        // of time: a stated length at once, before any of its body.
        tooLarge("Length10GB", raw(kOkHead + "Content-Length: 10737418240\r\n\r\n" + filler(100))),
        tooLarge("Length10GBHeldOpen",
                 withFlags(raw(kOkHead + "Content-Length: 10737418240\r\n\r\n"), false, true)),
        tooLarge("UnknownLengthOverCap", raw(kOkHead + "\r\n" + overCap)),
        // Servers that never finish: the limits end them.
        fails("SilentServer", withFlags(raw(""), false, true), 0),
        fails("StallsMidBody", withFlags(raw(partial), false, true)),
        // A trickled head counts as no progress, so the stall limit ends it;
        // a trickled body is progress, so only the overall limit can.
        fails("TricklesFromFirstByte", withFlags(Reply::http(200, filler(1000)), false, false, 20)),
        fails("TricklesBody", trickledBody),
    };
}

class ReplyOutcome : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyOutcome, IsExactBodyOrConnectionError) {
    const Case& c = GetParam();
    LoopbackServer server([&c](const ReceivedRequest&) { return c.reply; });
    std::string url = server.baseUrl() + "/zclient/menu.php?id=-1&version=2";
    if (c.where == Where::RefusedPort) {
        url = "http://127.0.0.1:" + std::to_string(deadPort()) + "/zclient/menu.php";
    } else if (c.where == Where::UnresolvedHost) {
        url = "http://nonexistent.invalid/zclient/menu.php?id=-1&version=2";
    }

    const core::HttpLimits limits = shortLimits();
    const auto start = std::chrono::steady_clock::now();
    const core::FetchResult result = core::httpGet(url, limits);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    RecordProperty("error", result.error);

    if (c.ok) {
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.body, c.body);
    } else {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.body, "") << "a failure must not hand on part of a body";
        EXPECT_NE(result.error, "");
        if (c.status) {
            EXPECT_EQ(result.status, *c.status) << result.error;
        }
        if (!c.error.empty()) {
            EXPECT_EQ(result.error, c.error);
        }
    }
    // One request, never a followed redirect or a silent retry.
    EXPECT_EQ(server.requestCount(), c.where == Where::Server ? 1u : 0u);
    // A hang guard, far above the limits: the limits, not luck, end each case.
    EXPECT_LT(elapsed, limits.total + std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyOutcome, ::testing::ValuesIn(replyCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

Headers lowerSorted(Headers headers) {
    for (auto& [name, value] : headers) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

TEST(DescriptorRequest, SendsOnlyTheRequestLineAndItsThreeHeaders) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "ok"); });
    const auto result =
        core::httpGet(core::descriptorAddress(server.baseUrl(), core::clientId({})));
    ASSERT_TRUE(result.ok) << result.error;

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& r = requests.front();
    EXPECT_EQ(r.raw.substr(0, r.raw.find("\r\n")),
              "GET /zclient/menu.php?id=-1&version=2 HTTP/1.1");
    const Headers expected = {
        {"accept", "text/html, */*"},
        {"host", "127.0.0.1:" + std::to_string(server.port())},
        {"user-agent", "Mozilla/3.0 (compatible; Indy Library)"},
    };
    EXPECT_EQ(lowerSorted(r.headers), expected) << r.raw;
}

TEST(DescriptorRequest, ClientIdArrivesRawExceptBytesAnAddressCannotCarry) {
    struct Row {
        std::vector<std::string> args;
        std::string target;
    };
    const std::vector<Row> rows = {
        {{}, "/zclient/menu.php?id=-1&version=2"},
        {{"abc", "def"}, "/zclient/menu.php?id=abc&version=2"},
        {{"Ab-9 x\xC3\xBC\xFF"}, "/zclient/menu.php?id=Ab-9%20x%C3%BC%FF&version=2"},
    };
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "ok"); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        const std::size_t before = server.requestCount();
        const auto result =
            core::httpGet(core::descriptorAddress(server.baseUrl(), core::clientId(row.args)));
        EXPECT_TRUE(result.ok) << result.error;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, row.target);
    }
}

TEST(DescriptorRequest, IgnoresProxiesFromTheEnvironment) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, kDescriptor); });
    const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort());
    EnvGuard env;
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        env.set(name, dead.c_str());
    }
    env.set("no_proxy", nullptr);
    env.set("NO_PROXY", nullptr);

    const auto result =
        core::httpGet(server.baseUrl() + "/zclient/menu.php?id=-1&version=2", shortLimits());
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, kDescriptor);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A request through a proxy would carry the absolute address.
    EXPECT_EQ(requests.front().target, "/zclient/menu.php?id=-1&version=2");
    EXPECT_EQ(requests.front().header("Proxy-Connection"), "");
}

// The server's destructor ends connections it is still serving: one that sent
// nothing yet, one held open after its reply, one being trickled to, one
// waiting out a long delay.
TEST(LoopbackServer, StopsWhileConnectionsAreStillOpen) {
    std::vector<std::unique_ptr<Fd>> clients;
    {
        LoopbackServer server([](const ReceivedRequest& request) {
            Reply reply = Reply::http(200, filler(10'000));
            if (request.path == "/hold") reply.holdOpen = true;
            if (request.path == "/trickle") reply.trickleBytesPerSecond = 2;
            if (request.path == "/late") reply.delay = std::chrono::hours(1);
            return reply;
        });
        for (const char* path : {"", "/hold", "/trickle", "/late"}) {
            auto client = connectTo(server.port());
            ASSERT_TRUE(client);
            if (*path) {
                const std::string request = "GET "s + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                ASSERT_EQ(net::sendWaiting(client->get(), request.data(), request.size()),
                          static_cast<std::ptrdiff_t>(request.size()));
            }
            clients.push_back(std::move(client));
        }
        // Wait until the three requests are in, so their replies are under way.
        for (int i = 0; i < 500 && server.requestCount() < 3; ++i) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        EXPECT_EQ(server.requestCount(), 3u);
    }  // a hang here is the fault; the test's time-out reports it
}

// A browser page loads several resources at once and may post a form: every
// connection is served at the same time, and a request body is read before
// the close so the client sees the whole reply and an orderly end.
TEST(LoopbackServer, ServesConnectionsTogetherAndReadsRequestBodies) {
    constexpr std::size_t kConnections = 3;
    std::mutex mutex;
    std::condition_variable allIn;
    std::size_t arrived = 0;
    LoopbackServer server([&](const ReceivedRequest& request) {
        if (request.method == "POST") return Reply::http(200, "posted");
        std::unique_lock lock(mutex);
        ++arrived;
        allIn.notify_all();
        // Served one after another, the first would wait here in vain.
        const bool together =
            allIn.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == kConnections; });
        return Reply::http(together ? 200 : 503, request.path);
    });

    std::vector<std::unique_ptr<Fd>> clients;
    for (std::size_t i = 0; i < kConnections; ++i) {
        clients.push_back(connectTo(server.port()));
        ASSERT_TRUE(clients.back());
        const std::string request = "GET /page" + std::to_string(i) +
                                    " HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n";
        ASSERT_TRUE(sendAll(clients.back()->get(), request));
    }
    for (std::size_t i = 0; i < kConnections; ++i) {
        const ReadOutcome outcome = readToEnd(clients[i]->get());
        EXPECT_TRUE(outcome.cleanEnd);
        EXPECT_EQ(outcome.bytes, Reply::http(200, "/page" + std::to_string(i)).bytes);
    }

    const std::string body = filler(256 * 1024);
    const auto poster = connectTo(server.port());
    ASSERT_TRUE(poster);
    ASSERT_TRUE(sendAll(poster->get(), "POST /form HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body));
    const ReadOutcome posted = readToEnd(poster->get());
    EXPECT_TRUE(posted.cleanEnd) << "a reset instead of an orderly close";
    EXPECT_EQ(posted.bytes, Reply::http(200, "posted").bytes);
    EXPECT_EQ(server.requestCount("/form"), 1u);
}

}  // namespace
}  // namespace zclient::testing
