#pragma once

// The socket calls of tests/support/socket_api.h on POSIX sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace zclient::testing::net {

using Handle = int;
inline constexpr Handle kInvalid = -1;
inline constexpr int kShutWrite = SHUT_WR;
inline constexpr int kShutBoth = SHUT_RDWR;

inline void start() {}
inline int lastError() {
    return errno;
}
inline bool interrupted(int error) {
    return error == EINTR;
}
inline bool retryAccept(int error) {
    return error == EINTR || error == ECONNABORTED || error == EAGAIN;
}
inline bool retrySend(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}
inline void close(Handle handle) {
    ::close(handle);
}
// Not inherited by a program the test starts, which would keep it open.
inline Handle stream() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
inline Handle accept(Handle listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}
inline int poll(pollfd& one, int timeoutMs) {
    return ::poll(&one, 1, timeoutMs);
}
inline std::ptrdiff_t receive(Handle handle, char* into, std::size_t size) {
    return ::recv(handle, into, size, 0);
}
// Sends what the socket takes now, never raising SIGPIPE.
inline std::ptrdiff_t send(Handle handle, const char* data, std::size_t size) {
    return ::send(handle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}
// Blocks until the socket takes it, never raising SIGPIPE.
inline std::ptrdiff_t sendWaiting(Handle handle, const char* data, std::size_t size) {
    return ::send(handle, data, size, MSG_NOSIGNAL);
}
inline void setReceiveTimeout(Handle handle, int seconds) {
    const timeval timeout{seconds, 0};
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}
inline void setEnv(const std::string& name, const char* value) {
    if (value) {
        ::setenv(name.c_str(), value, 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

// Connections of an earlier run lingering in TIME_WAIT do not keep the
// listener from binding.
inline void allowQuickRebind(Handle handle) {
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace zclient::testing::net
