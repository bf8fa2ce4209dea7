// The request in a process of its own: the client starts its request
// program, which loads libcurl, makes the request, writes the reply to a
// pipe and ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zclient/core/pending_request.h"

extern char** environ;

namespace zclient::core {

namespace {

// The reply's head on the pipe: ok, status, the error's and the body's sizes.
constexpr std::size_t kHeadSize = 4 * sizeof(std::uint64_t);
// More than any error libcurl writes.
constexpr std::size_t kMaxError = 64 * 1024;
// How often wait() looks at its abandoned flag.
constexpr int kPollMs = 200;

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void putWord(std::string& out, std::uint64_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint64_t takeWord(const std::string& in, std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

bool parseCount(const char* text, unsigned long long& value) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

FetchResult failure(std::string why) {
    return {false, {}, std::move(why), 0};
}

// posix_spawn's attributes and file actions, freed however the spawn ends.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::string requestHelperBeside(const std::string& executable) {
    // The build puts the program where the installed tree has it, relative
    // to the client: ZCLIENT_REQUEST_HELPER.
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::path(executable).parent_path() / ZCLIENT_REQUEST_HELPER;
    const std::filesystem::path found = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal().string() : found.string();
}

std::string requestHelper() {
    // The client's own file, never a name looked up in PATH or the environment.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : requestHelperBeside(self.string());
}

struct PendingRequest::Child {
    pid_t pid;
    int reply;  // the pipe's read end

    Child(pid_t childPid, int replyFd) : pid(childPid), reply(replyFd) {}
    // Ended and reaped, whatever it was doing. Killed only while it is
    // still this program's child to reap, so never a process that took its
    // number after it.
    ~Child() {
        pid_t reaped = 0;
        while ((reaped = waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (reaped == 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        close(reply);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
};

PendingRequest::PendingRequest(std::string url, HttpLimits limits, const std::string& helper)
    : url_(std::move(url)), limits_(limits) {
    if (helper.empty() || access(helper.c_str(), X_OK) != 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;

    SpawnSetup setup;
    // Input from nowhere, output into the pipe, and none of the client's
    // other files or sockets; signals as a new program has them.
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    sigset_t reset;
    sigemptyset(&reset);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&reset, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &reset);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args = {helper,
                                     std::to_string(limits_.connect.count()),
                                     std::to_string(limits_.stall.count()),
                                     std::to_string(limits_.total.count()),
                                     std::to_string(limits_.maxBody),
                                     url_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, helper.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return;
    }
    child_ = std::make_unique<Child>(pid, fds[0]);
}

PendingRequest::~PendingRequest() = default;

FetchResult PendingRequest::wait(const std::atomic<bool>* abandoned) {
    if (waited_) return failure("the reply was taken already");
    waited_ = true;
    if (!child_) return httpGet(url_, limits_, abandoned);

    const std::size_t most = kHeadSize + kMaxError + limits_.maxBody;
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (abandoned && abandoned->load()) {
            child_.reset();
            return failure("request abandoned");
        }
        pollfd ready{child_->reply, POLLIN, 0};
        const int polled = poll(&ready, 1, kPollMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        if (polled == 0) continue;
        const ssize_t n = read(child_->reply, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end of the reply: the program has closed its end
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
        if (bytes.size() > most) break;
    }
    child_.reset();

    if (bytes.size() < kHeadSize) return failure("the request's process ended without a reply");
    const std::uint64_t ok = takeWord(bytes, 0);
    const std::uint64_t status = takeWord(bytes, 8);
    const std::uint64_t errorSize = takeWord(bytes, 16);
    const std::uint64_t bodySize = takeWord(bytes, 24);
    if (ok > 1 || errorSize > kMaxError || bodySize > limits_.maxBody ||
        bytes.size() != kHeadSize + errorSize + bodySize)
        return failure("the request's process ended without a whole reply");
    FetchResult result;
    result.ok = ok == 1;
    result.status = static_cast<long>(status);
    result.error = bytes.substr(kHeadSize, errorSize);
    result.body = bytes.substr(kHeadSize + errorSize);
    return result;
}

int requestHelperMain(int argc, char* argv[]) {
    unsigned long long connect = 0;
    unsigned long long stall = 0;
    unsigned long long total = 0;
    unsigned long long maxBody = 0;
    if (argc != 6 || !parseCount(argv[1], connect) || !parseCount(argv[2], stall) ||
        !parseCount(argv[3], total) || !parseCount(argv[4], maxBody)) {
        std::fprintf(stderr,
                     "usage: zclient-request CONNECT_MS STALL_MS TOTAL_MS MAX_BODY URL\n"
                     "makes the Zelvan Okey client's descriptor request for it\n");
        return 2;
    }
    // Should the client end first, so does its request (or at the latest
    // the request's own time limits end it).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    HttpLimits limits;
    limits.connect = std::chrono::milliseconds(connect);
    limits.stall = std::chrono::milliseconds(stall);
    limits.total = std::chrono::milliseconds(total);
    limits.maxBody = static_cast<std::size_t>(maxBody);
    const FetchResult reply = httpGet(argv[5], limits);
    std::string head;
    putWord(head, reply.ok ? 1 : 0);
    putWord(head, static_cast<std::uint64_t>(reply.status));
    putWord(head, reply.error.size());
    putWord(head, reply.body.size());
    const bool written = writeAll(STDOUT_FILENO, head.data(), head.size()) &&
                         writeAll(STDOUT_FILENO, reply.error.data(), reply.error.size()) &&
                         writeAll(STDOUT_FILENO, reply.body.data(), reply.body.size());
    return written ? 0 : 1;
}

}  // namespace zclient::core
