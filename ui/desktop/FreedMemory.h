#pragma once

namespace zclient::ui {

// Hands heap memory freed a moment ago back to the system, so that a client
// that runs all evening does not keep the pages of closed pop-ups resident.
// Where the C library gives its free pages back by itself this does nothing
// (FreedMemory_glibc.cpp, FreedMemory_other.cpp).
void handBackFreedMemory();

}  // namespace zclient::ui
