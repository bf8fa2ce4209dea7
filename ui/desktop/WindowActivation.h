#pragma once

#include <QByteArray>

class QWidget;

namespace zclient::ui {

// What the desktop gives a program it starts so that the program's window may
// take the focus: the X11 startup notification id and the Wayland
// xdg-activation token. Either may be empty.
struct LaunchTokens {
    QByteArray startupId;        // DESKTOP_STARTUP_ID
    QByteArray activationToken;  // XDG_ACTIVATION_TOKEN

    // Read as the process started; Qt's X11 connection takes the startup id
    // out of the environment when it opens, so this comes before QApplication.
    static LaunchTokens fromEnvironment();

    bool operator==(const LaunchTokens&) const = default;
};

// A token is opaque text from the desktop: printable ASCII without spaces,
// quotes or backslashes, of a sane length. Anything else is not used.
bool isUsableToken(const QByteArray& token);

// The time of the launch, from a startup id's "_TIME<n>" suffix; 0 without one.
quint32 launchTimeOf(const QByteArray& startupId);

// Before a window of this process is shown for another start of the program:
// on Wayland the token goes where Qt's next activation takes it.
void prepareActivation(const LaunchTokens& tokens);

// Raises `window` and asks the window manager for the focus, past its
// focus-stealing prevention when the start brought a startup id: on X11 the id
// goes on the window (_NET_STARTUP_ID), the launch's busy cursor is ended (the
// startup notification's "remove") and _NET_ACTIVE_WINDOW carries the launch time.
void bringToFront(QWidget& window, const LaunchTokens& tokens);

// The part of bringToFront that differs by platform, in a file of its own
// (WindowActivation_x11.cpp, WindowActivation_windows.cpp): what the window
// does with the startup id once it is raised.
void applyStartupId(QWidget& window, const LaunchTokens& tokens);

}  // namespace zclient::ui
