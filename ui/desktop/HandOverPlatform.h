#pragma once

#include <QString>

#include "ui/desktop/HandOver.h"

class QLocalSocket;

// What the hand-over asks of the system it runs on: where its lock lives,
// what its server is called, and whether a place, a server or the process at
// the other end of a connection is the player's own. Each platform answers in
// a file of its own (HandOver_unix.cpp, HandOver_windows.cpp); the hand-over
// itself is shared (HandOver.cpp).
namespace zclient::ui::handover {

// The user this process runs as, as a number for the server's name.
unsigned currentUser();

// The folder for the lock (and, where servers are files, the server).
QString placeFolder();

// The window system Qt picks here when QT_QPA_PLATFORM names none, read
// from the environment as Qt reads it.
QString defaultPlatform();

// The name a local server listens at and a later start connects to.
QString serverAddress(const HandOverPlace& place);

// Whether `folder` is a folder of the user's own, itself and not a link to
// one, that no one else may enter: only there the lock and the server live.
bool isPrivatePlace(const QString& folder);

// Whether a later start may connect to what is at the server's address: a
// server of the user's own, or nothing.
bool mayConnect(const HandOverPlace& place);

// Whether the process at the other end of a connection runs as this player,
// in this logon session where the system has them; false when it cannot be
// told. `peer` says which end that is.
enum class Peer { Listens, Connected };
bool peerIsUs(const QLocalSocket& socket, Peer peer);

// Lets the running client, at the other end of `socket`, take the foreground
// when it comes back. A later start is the one the player just launched; where
// focus-stealing prevention lets only that one take the foreground (Windows),
// it hands that right on (AllowSetForegroundWindow).
void allowPeerSetForegroundWindow(const QLocalSocket& socket);

}  // namespace zclient::ui::handover
