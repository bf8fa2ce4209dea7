#pragma once

// The socket calls of tests/support/socket_api.h on Winsock.

#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable after <windows.h>
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <cstddef>
#include <string>

namespace zclient::testing::net {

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

// A listener's port stays its own: on Windows SO_REUSEADDR would let
// another program take it too.
inline void allowQuickRebind(Handle) {}

}  // namespace zclient::testing::net
