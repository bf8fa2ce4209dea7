// The request made by the request program (Linux): the same reply as in the
// client's own process, nothing of libcurl left in the client, no process
// left behind, and no hang whatever the program does.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// The build's request program (ZCLIENT_TEST_REQUEST_HELPER).
const std::string kHelper = ZCLIENT_TEST_REQUEST_HELPER;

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

TEST(PendingRequest, TheClientFindsTheProgramWhereTheBuildPutsIt) {
    // The client's and the benchmark's builds sit side by side in the build tree.
    EXPECT_EQ(core::requestHelperBeside(ZCLIENT_TEST_CLIENT), kHelper);
    EXPECT_EQ(access(kHelper.c_str(), X_OK), 0) << kHelper;
}

TEST(PendingRequest, MadeByTheProgramLeavesNeitherLibcurlNorAProcessBehind) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    core::PendingRequest request(server.baseUrl() + "/menu.php", shortLimits(), kHelper);
    EXPECT_TRUE(request.inChildProcess());
    const core::FetchResult reply = request.wait();
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "Menu=Oyun\n");
    EXPECT_FALSE(libcurlLoaded());
    EXPECT_FALSE(mapped("libcrypto")) << "a library libcurl brings, which stays once loaded";
    EXPECT_TRUE(children().empty()) << "the request's process left behind";
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/menu.php");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");

    const core::FetchResult again = request.wait();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "the reply was taken already");
    EXPECT_EQ(server.requestCount(), 1u) << "a second wait sent the request again";
}

// Whatever the server answers, the program hands over what the request in
// the client's process would have given, byte for byte.
TEST(PendingRequest, GivesWhatTheRequestInTheProcessGives) {
    const std::string turkish =
        "Menu=Oyun\r\nBa\xfe\xfd\xf0"
        "l\0\xc4\xb1k\n"s;
    Reply closed;
    closed.closeWithoutReply = true;
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"a body with CR LF, a NUL, Windows-1254 and UTF-8 bytes", Reply::http(200, turkish)},
        {"an empty body", Reply::http(200, "")},
        {"a status that is not 2xx", Reply::http(404, "yok")},
        {"a redirect", Reply::http(302, "", "text/html", {{"Location", "http://127.0.0.1/"}})},
        {"a body over the limit", Reply::http(200, std::string(4096, 'x'))},
        {"a connection closed unanswered", closed},
        {"a reply cut short", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nMenu="}},
    };
    for (const auto& [what, canned] : cases) {
        SCOPED_TRACE(what);
        LoopbackServer server([reply = canned](const ReceivedRequest&) { return reply; });
        const std::string url = server.baseUrl() + "/menu.php";
        core::PendingRequest request(url, shortLimits(), kHelper);
        ASSERT_TRUE(request.inChildProcess());
        const core::FetchResult apart = request.wait();
        const core::FetchResult here = core::httpGet(url, shortLimits());
        EXPECT_EQ(apart.ok, here.ok);
        EXPECT_EQ(apart.status, here.status);
        EXPECT_EQ(apart.error, here.error);
        EXPECT_EQ(apart.body, here.body);
    }
}

// The request is abandoned (the client closing during its start), or its
// program dies: the wait ends at once as a failure, and nothing is left.
TEST(PendingRequest, EndsAsAFailureWhenAbandonedOrWhenItsProgramDies) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the program killed" : "abandoned");
        LoopbackServer server([](const ReceivedRequest&) {
            Reply reply = Reply::http(200, "Menu=Oyun\n");
            reply.delay = milliseconds(30'000);
            return reply;
        });
        core::HttpLimits limits = shortLimits();
        limits.stall = limits.total = milliseconds(60'000);
        core::PendingRequest request(server.baseUrl() + "/menu.php", limits, kHelper);
        ASSERT_TRUE(request.inChildProcess());
        std::atomic<bool> abandoned{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(milliseconds(300));
            if (!killed) {
                abandoned = true;
                return;
            }
            for (const pid_t child : children()) kill(child, SIGKILL);
        });
        const auto start = steady_clock::now();
        const core::FetchResult reply = request.wait(&abandoned);
        const auto took = steady_clock::now() - start;
        stopper.join();
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error,
                  killed ? "the request's process ended without a reply" : "request abandoned");
        EXPECT_LT(took, milliseconds(10'000)) << "waited for the server's 30 s";
        EXPECT_TRUE(children().empty());
    }
}

// No program where one should be (a client copied on its own): the request
// is made in the client's process, as on Windows.
TEST(PendingRequest, WithoutItsProgramIsMadeInTheProcess) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    core::PendingRequest request(server.baseUrl() + "/menu.php", shortLimits(),
                                 "/nonexistent/zclient-request");
    EXPECT_FALSE(request.inChildProcess());
    const core::FetchResult reply = request.wait();
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.body, "Menu=Oyun\n");
    EXPECT_FALSE(request.wait().ok);
    EXPECT_EQ(server.requestCount(), 1u) << "a second wait sent the request again";
}

// The program's own command line: anything else is refused before any request.
TEST(PendingRequest, TheProgramRefusesACommandLineNotItsClients) {
    LoopbackServer server([](const ReceivedRequest&) { return Reply::http(200, "Menu=Oyun\n"); });
    const std::string url = server.baseUrl() + "/menu.php";
    const std::vector<std::vector<std::string>> refused = {
        {url},
        {"1000", "1000", "1000", url},
        {"1000", "1000", "-5", "1024", url},
        {"1000", "x", "1000", "1024", url},
        {"1000", "1000", "1000", "1024", url, "extra"},
    };
    for (const auto& args : refused) {
        std::vector<std::string> line = {"zclient-request"};
        line.insert(line.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : line) argv.push_back(arg.data());
        EXPECT_EQ(core::requestHelperMain(static_cast<int>(argv.size()), argv.data()), 2)
            << line.size();
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace zclient::testing
