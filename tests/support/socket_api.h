#pragma once

// The few socket calls the loopback server and the request tests make, on
// POSIX sockets and on Winsock alike.

#include <cstddef>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable after <windows.h>
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zclient::testing::net {

#ifdef _WIN32
using Handle = SOCKET;
inline constexpr Handle kInvalid = INVALID_SOCKET;
inline constexpr int kShutWrite = SD_SEND;
inline constexpr int kShutBoth = SD_BOTH;

// Winsock is started once for the process, before the first socket.
inline void start() {
    struct Started {
        Started() {
            WSADATA data;
            WSAStartup(MAKEWORD(2, 2), &data);
        }
        ~Started() { WSACleanup(); }
    };
    static const Started started;
}

inline int lastError() {
    return WSAGetLastError();
}
inline bool interrupted(int error) {
    return error == WSAEINTR;
}
inline bool retryAccept(int error) {
    return error == WSAEINTR || error == WSAECONNRESET;
}
inline bool retrySend(int error) {
    return error == WSAEINTR || error == WSAEWOULDBLOCK;
}
inline void close(Handle handle) {
    ::closesocket(handle);
}
// Not inherited by a program the test starts, which would keep it open.
inline Handle stream() {
    start();
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
inline Handle accept(Handle listener) {
    return ::accept(listener, nullptr, nullptr);
}
inline int poll(pollfd& one, int timeoutMs) {
    return ::WSAPoll(&one, 1, timeoutMs);
}
inline std::ptrdiff_t receive(Handle handle, char* into, std::size_t size) {
    return ::recv(handle, into, static_cast<int>(size), 0);
}
// Sends what the socket takes now; the caller waited for POLLOUT.
inline std::ptrdiff_t send(Handle handle, const char* data, std::size_t size) {
    return ::send(handle, data, static_cast<int>(size), 0);
}
inline std::ptrdiff_t sendWaiting(Handle handle, const char* data, std::size_t size) {
    return ::send(handle, data, static_cast<int>(size), 0);
}
inline void setReceiveTimeout(Handle handle, int seconds) {
    const DWORD ms = static_cast<DWORD>(seconds) * 1000;
    ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
inline void setEnv(const std::string& name, const char* value) {
    // An empty value removes the variable.
    ::_putenv_s(name.c_str(), value ? value : "");
}
#else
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
#endif

// Options whose value is an int, passed the way each API wants it.
inline void setIntOption(Handle handle, int level, int name, int value) {
    ::setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace zclient::testing::net
