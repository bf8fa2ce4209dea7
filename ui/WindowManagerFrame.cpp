/*
 * Gets a window's frame sizes over Qt's own X11 connection, before the window is mapped.
 * frameBeforeMapping finds the root window, checks there that the window manager lists the request
 * as supported, sends it, then polls the window's property until it can be read or the time runs
 * out. The calling thread blocks meanwhile. Each failure ends in nullopt, as does a build without
 * XCB.
 */
#include "WindowManagerFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <thread>

#if defined(ZCLIENT_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#endif

namespace zclient::ui {

#if defined(ZCLIENT_HAVE_XCB) && QT_CONFIG(xcb)
namespace {

// XCB hands out replies allocated with malloc, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    // The 1 means "only if it exists": a name nobody on the server has interned yields
    // XCB_ATOM_NONE instead of a new atom.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool supportedByWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    // A missing property comes back as a reply with format 0, not as a null one.
    if (!reply || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and each atom takes four: 240 bytes are 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wanted) return true;
    }
    return false;
}

std::optional<QMargins> frameExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    // left, right, top, bottom
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the middle two swap: 1, 2, 30, 4 becomes
    // QMargins(1, 30, 2, 4).
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3]));
}

}  // namespace

std::optional<QMargins> frameBeforeMapping(QWidget& window, std::chrono::milliseconds wait) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    // winId() creates the native window if there is none yet; the request needs its id.
    const auto id = static_cast<xcb_window_t>(window.winId());  // the native window, unmapped

    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
    if (!tree) return std::nullopt;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !supportedByWindowManager(c, tree->root, request)) {
        return std::nullopt;
    }
    // Extents already set on the window save the request and the wait.
    if (auto known = frameExtents(c, id, extents)) return known;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(c, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    // The answer is a property on the window; asking for it is one round trip.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The property is read before the clock is checked, so even a zero wait gets one try.
    do {
        if (auto answer = frameExtents(c, id, extents)) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

#else

std::optional<QMargins> frameBeforeMapping(QWidget&, std::chrono::milliseconds) {
    return std::nullopt;
}

#endif

}  // namespace zclient::ui
