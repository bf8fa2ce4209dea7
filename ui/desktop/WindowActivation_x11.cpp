// The desktop's X11 protocols that Qt has no call for, spoken on Qt's own
// connection to the X server.

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "ui/desktop/WindowActivation.h"
#include "ui/desktop/Xcb.h"

namespace zclient::ui {
namespace {

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    const xcb::Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The startup notification protocol's "remove" message: the launcher stops
// showing that the program is starting. It goes to the root window in pieces
// of 20 bytes, the first typed _NET_STARTUP_INFO_BEGIN, the rest
// _NET_STARTUP_INFO, the last ending with the text's NUL.
void endLaunchFeedback(xcb_connection_t* c, xcb_window_t root, const QByteArray& startupId) {
    const xcb_atom_t begin = xcb::atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = xcb::atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
    // Usable tokens hold no space, quote or backslash: nothing to escape.
    const QByteArray message = "remove: ID=" + startupId;
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        const qsizetype piece = std::min<qsizetype>(20, length - sent);
        std::memcpy(event.data.data8, message.constData() + sent, static_cast<size_t>(piece));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

void takeStartupId(xcb_connection_t* c, xcb_window_t window, const QByteArray& startupId) {
    const xcb_window_t root = rootOf(c, window);
    if (root == XCB_WINDOW_NONE) return;
    const xcb_atom_t startupIdAtom = xcb::atom(c, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = xcb::atom(c, "UTF8_STRING");
    if (startupIdAtom != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, startupIdAtom, utf8, 8,
                            static_cast<uint32_t>(startupId.size()), startupId.constData());
    }
    endLaunchFeedback(c, root, startupId);

    // The launch time says the player asked for this just now, which window
    // managers that guard the focus weigh against the time of their last input.
    if (const quint32 time = launchTimeOf(startupId); time != 0) {
        const xcb_atom_t active = xcb::atom(c, "_NET_ACTIVE_WINDOW");
        if (active != XCB_ATOM_NONE) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = active;
            event.data.data32[0] = 1;  // the request comes from an application
            event.data.data32[1] = time;
            xcb_send_event(
                c, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&event));
        }
    }
    xcb_flush(c);
}

}  // namespace

void applyStartupId(QWidget& window, const LaunchTokens& tokens) {
    if (!isUsableToken(tokens.startupId)) return;
    // Nothing to do on a Wayland session: Qt's activation has the token there.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    takeStartupId(x11->connection(), static_cast<xcb_window_t>(window.winId()), tokens.startupId);
}

}  // namespace zclient::ui
