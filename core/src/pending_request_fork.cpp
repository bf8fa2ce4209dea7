// The request in a child process: forked while the program has one thread,
// it loads libcurl, makes the request, writes the reply to a pipe and ends.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "zclient/core/pending_request.h"

namespace zclient::core {

namespace {

// The reply's head on the pipe: ok, status, the error's and the body's sizes.
constexpr std::size_t kHeadSize = 4 * sizeof(std::uint64_t);
// More than any error libcurl writes; a reply larger than this and the body
// limit is not one the child wrote.
constexpr std::size_t kMaxError = 64 * 1024;
// How often wait() looks at its abandoned flag.
constexpr int kPollMs = 200;

// fork() copies only the calling thread: a lock another thread held at that
// moment (the loader's, the allocator's) would stay held in the child.
bool singleThreaded() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10) == 1;
    }
    return false;
}

// The child keeps standard input, output and error and its end of the pipe,
// and none of the program's sockets and files.
void closeAllBut(int keep) {
    const auto k = static_cast<unsigned>(keep);
    if ((k == 3 || close_range(3, k - 1, 0) == 0) && close_range(k + 1, ~0U, 0) == 0) return;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    const int own = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != keep && fd != own) close(fd);
    }
    closedir(fds);
}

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

[[noreturn]] void runChild(int out, pid_t parent, const std::string& url,
                           const HttpLimits& limits) {
    // Should the client end first, so does its request.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    closeAllBut(out);
    const FetchResult reply = httpGet(url, limits);
    std::string head;
    putWord(head, reply.ok ? 1 : 0);
    putWord(head, static_cast<std::uint64_t>(reply.status));
    putWord(head, reply.error.size());
    putWord(head, reply.body.size());
    const bool written = writeAll(out, head.data(), head.size()) &&
                         writeAll(out, reply.error.data(), reply.error.size()) &&
                         writeAll(out, reply.body.data(), reply.body.size());
    // _exit: the program's own exit handlers and buffers are the parent's.
    _exit(written ? 0 : 1);
}

FetchResult failure(std::string why) {
    return {false, {}, std::move(why), 0};
}

}  // namespace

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

PendingRequest::PendingRequest(std::string url, HttpLimits limits)
    : url_(std::move(url)), limits_(limits) {
    if (!singleThreaded()) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runChild(fds[1], parent, url_, limits_);
    }
    close(fds[1]);
    if (pid < 0) {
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
    char buffer[64 * 1024];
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
        const ssize_t n = read(child_->reply, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end of the reply: the child has closed its end
        bytes.append(buffer, static_cast<std::size_t>(n));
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

}  // namespace zclient::core
