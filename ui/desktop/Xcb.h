#pragma once

// The few xcb calls the desktop files make on Qt's own connection to the X
// server, for what Qt has no call for. Only the X11 files include this.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace zclient::ui::xcb {

// xcb hands out replies that the caller frees with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

inline xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name, bool onlyIfExists) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c,
                              xcb_intern_atom(c, onlyIfExists ? 1 : 0,
                                              static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// An atom for a property or message the client itself sets or sends: made on
// the server if no one has named it yet.
inline xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    return internAtom(c, name, false);
}

// An atom that only matters if the window manager has named it already:
// XCB_ATOM_NONE tells that none here speaks that protocol, and nothing is
// left on the server for asking.
inline xcb_atom_t existingAtom(xcb_connection_t* c, std::string_view name) {
    return internAtom(c, name, true);
}

}  // namespace zclient::ui::xcb
