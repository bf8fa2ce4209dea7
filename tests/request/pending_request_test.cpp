// The request made in a child process (Linux): the same reply as in the
// process, nothing of libcurl left in the client, no child left behind, and
// no hang whatever the child does. The server runs in a process of its own,
// so that this one keeps the single thread a request needs to go apart.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/src/curl_library.h"
#include "tests/support/loopback_server.h"
#include "zclient/core/http_fetch.h"
#include "zclient/core/pending_request.h"

namespace zclient::testing {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

// This process's living and unreaped children.
std::vector<pid_t> children() {
    const std::string self = std::to_string(getpid());
    std::ifstream list("/proc/" + self + "/task/" + self + "/children");
    std::vector<pid_t> pids;
    for (pid_t pid = 0; list >> pid;) pids.push_back(pid);
    return pids;
}

bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

bool libcurlLoaded() {
    void* handle = dlopen(core::CurlLibrary::kName, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

core::HttpLimits shortLimits() {
    core::HttpLimits limits;
    limits.connect = milliseconds(2000);
    limits.stall = milliseconds(1000);
    limits.total = milliseconds(3000);
    limits.maxBody = 1024;
    return limits;
}

// A LoopbackServer in a forked process: it serves until this object goes.
class ServerProcess {
public:
    explicit ServerProcess(LoopbackServer::Handler handler) {
        int portPipe[2];
        int quitPipe[2];
        if (pipe(portPipe) != 0 || pipe(quitPipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(portPipe[0]);
            close(quitPipe[1]);
            LoopbackServer server(std::move(handler));
            const std::uint16_t port = server.port();
            if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
            char byte = 0;
            while (read(quitPipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);  // the server's threads end with the process
        }
        close(portPipe[1]);
        close(quitPipe[0]);
        quit_ = quitPipe[1];
        if (pid_ > 0 && read(portPipe[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(portPipe[0]);
    }
    ~ServerProcess() {
        if (quit_ >= 0) close(quit_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/menu.php"; }

private:
    pid_t pid_ = -1;
    int quit_ = -1;
    std::uint16_t port_ = 0;
};

// The request's child among this process's children, once it is there.
pid_t requestChild(const ServerProcess& server) {
    for (pid_t pid : children())
        if (pid != server.pid()) return pid;
    return 0;
}

class PendingRequestApart : public ::testing::Test {
protected:
    void SetUp() override {
        if (threadCount() != 1)
            GTEST_SKIP() << "another thread runs in this test process (a sanitizer's), so the "
                            "request is made in the process; other tests cover that";
    }
};

TEST_F(PendingRequestApart, RunsInAChildThatLeavesNeitherLibcurlNorItselfBehind) {
    ServerProcess server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    core::PendingRequest request(server.url(), shortLimits());
    EXPECT_TRUE(request.inChildProcess());
    const core::FetchResult reply = request.wait();
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "Menu=Oyun\n");
    EXPECT_FALSE(libcurlLoaded());
    EXPECT_FALSE(mapped("libcrypto")) << "a library libcurl brings, which stays once loaded";
    EXPECT_EQ(children(), std::vector<pid_t>{server.pid()}) << "the request's child left behind";

    const core::FetchResult again = request.wait();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "the reply was taken already");
}

// Whatever the server answers, the child hands over what the request in
// this process would have given, byte for byte.
TEST_F(PendingRequestApart, GivesWhatTheRequestInTheProcessGives) {
    const std::string turkish =
        "Menu=Oyun\r\nBa\xfe\xfd\xf0"
        "l\0\xc4\xb1k\n"s;
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"a body with CR LF, a NUL, Windows-1254 and UTF-8 bytes", Reply::http(200, turkish)},
        {"an empty body", Reply::http(200, "")},
        {"a status that is not 2xx", Reply::http(404, "yok")},
        {"a redirect", Reply::http(302, "", "text/html", {{"Location", "http://127.0.0.1/"}})},
        {"a body over the limit", Reply::http(200, std::string(4096, 'x'))},
        {"a connection closed unanswered",
         [] {
             Reply reply;
             reply.closeWithoutReply = true;
             return reply;
         }()},
        {"a reply cut short", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nMenu="}},
    };
    for (const auto& [what, canned] : cases) {
        SCOPED_TRACE(what);
        ServerProcess server([reply = canned](const ReceivedRequest&) { return reply; });
        core::PendingRequest request(server.url(), shortLimits());
        ASSERT_TRUE(request.inChildProcess());
        const core::FetchResult apart = request.wait();
        const core::FetchResult here = core::httpGet(server.url(), shortLimits());
        EXPECT_EQ(apart.ok, here.ok);
        EXPECT_EQ(apart.status, here.status);
        EXPECT_EQ(apart.error, here.error);
        EXPECT_EQ(apart.body, here.body);
    }
}

// The request is abandoned (the client closing during start-up), or its
// child dies: the wait ends at once as a failure and the child is reaped.
TEST_F(PendingRequestApart, EndsAsAFailureWhenAbandonedOrWhenItsChildDies) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the child killed" : "abandoned");
        ServerProcess server([](const ReceivedRequest&) {
            Reply reply = Reply::http(200, "Menu=Oyun\n");
            reply.delay = milliseconds(30'000);
            return reply;
        });
        core::HttpLimits limits = shortLimits();
        limits.stall = limits.total = milliseconds(60'000);
        core::PendingRequest request(server.url(), limits);
        ASSERT_TRUE(request.inChildProcess());
        std::atomic<bool> abandoned{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(milliseconds(300));
            if (killed) {
                if (const pid_t child = requestChild(server)) kill(child, SIGKILL);
            } else {
                abandoned = true;
            }
        });
        const auto start = steady_clock::now();
        const core::FetchResult reply = request.wait(&abandoned);
        const auto took = steady_clock::now() - start;
        stopper.join();
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error,
                  killed ? "the request's process ended without a reply" : "request abandoned");
        EXPECT_LT(took, milliseconds(10'000)) << "waited for the server's 30 s";
        EXPECT_EQ(children(), std::vector<pid_t>{server.pid()});
    }
}

// A client with more than one thread makes the request itself: a child
// forked then could inherit a lock that no thread of its own will release.
TEST(PendingRequest, WithOtherThreadsRunningIsMadeInTheProcess) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    core::PendingRequest request(server.baseUrl() + "/menu.php", shortLimits());
    EXPECT_FALSE(request.inChildProcess());
    const core::FetchResult reply = request.wait();
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.body, "Menu=Oyun\n");
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(request.wait().ok);
    EXPECT_EQ(server.requestCount(), 1u) << "a second wait sent the request again";
}

}  // namespace
}  // namespace zclient::testing
