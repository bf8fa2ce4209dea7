#pragma once

// The few socket calls the loopback server and the request tests make, on
// POSIX sockets and on Winsock alike. Each has a header of its own, which
// CMake names in ZCLIENT_SOCKET_API (tests/support/CMakeLists.txt).

#include ZCLIENT_SOCKET_API

namespace zclient::testing::net {

// Options whose value is an int, passed the way each API wants it.
inline void setIntOption(Handle handle, int level, int name, int value) {
    ::setsockopt(handle, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace zclient::testing::net
