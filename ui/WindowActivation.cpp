#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// The desktop's X11 protocols that Qt has no call for, spoken on Qt's own
// connection to the X server.
#if defined(ZCLIENT_HAVE_XCB) && QT_CONFIG(xcb)
#define ZCLIENT_X11_ACTIVATION 1
#include <xcb/xcb.h>
#endif

namespace zclient::ui {
namespace {

// Longer than any id or token a desktop makes, short enough for one message.
constexpr qsizetype kMaxTokenLength = 512;

QByteArray environmentToken(const char* name) {
    const QByteArray value = qgetenv(name);
    return isUsableToken(value) ? value : QByteArray();
}

#ifdef ZCLIENT_X11_ACTIVATION

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The startup notification protocol's "remove" message: the launcher stops
// showing that the program is starting. It goes to the root window in pieces
// of 20 bytes, the first typed _NET_STARTUP_INFO_BEGIN, the rest
// _NET_STARTUP_INFO, the last ending with the text's NUL.
void endLaunchFeedback(xcb_connection_t* c, xcb_window_t root, const QByteArray& startupId) {
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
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
    const xcb_atom_t startupIdAtom = atom(c, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (startupIdAtom != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, startupIdAtom, utf8, 8,
                            static_cast<uint32_t>(startupId.size()), startupId.constData());
    }
    endLaunchFeedback(c, root, startupId);

    // The launch time says the player asked for this just now, which window
    // managers that guard the focus weigh against the time of their last input.
    if (const quint32 time = launchTimeOf(startupId); time != 0) {
        const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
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

#endif

}  // namespace

LaunchTokens LaunchTokens::fromEnvironment() {
    return {environmentToken("DESKTOP_STARTUP_ID"), environmentToken("XDG_ACTIVATION_TOKEN")};
}

bool isUsableToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > kMaxTokenLength) return false;
    return std::all_of(token.begin(), token.end(),
                       [](char ch) { return ch > ' ' && ch < 0x7f && ch != '"' && ch != '\\'; });
}

quint32 launchTimeOf(const QByteArray& startupId) {
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0) return 0;
    const QByteArray digits = startupId.mid(at + 5);
    if (digits.isEmpty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return 0;
    bool ok = false;
    const quint32 time = digits.toUInt(&ok);
    return ok ? time : 0;
}

void prepareActivation(const LaunchTokens& tokens) {
    // Qt's Wayland plugin spends XDG_ACTIVATION_TOKEN on the next activation
    // of a window, then takes it out of the environment.
    if (QGuiApplication::platformName() == QLatin1String("wayland") &&
        isUsableToken(tokens.activationToken)) {
        qputenv("XDG_ACTIVATION_TOKEN", tokens.activationToken);
    }
}

void bringToFront(QWidget& window, const LaunchTokens& tokens) {
    window.raise();
    window.activateWindow();
#ifdef ZCLIENT_X11_ACTIVATION
    if (!isUsableToken(tokens.startupId)) return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        takeStartupId(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                      tokens.startupId);
    }
#else
    Q_UNUSED(tokens);
#endif
}

}  // namespace zclient::ui
