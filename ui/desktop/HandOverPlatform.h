#pragma once

#include <QString>
#include <optional>

#include "ui/desktop/HandOver.h"

class QLocalSocket;

// What the hand-over needs to know of the system it runs on: where its lock
// lives, what its server is called, and who is at the other end of a
// connection. Each platform has a file of its own (HandOver_unix.cpp,
// HandOver_windows.cpp); the rules they feed are shared (HandOver.cpp).
namespace zclient::ui::handover {

// The folder for the lock (and, where servers are files, the server).
QString placeFolder();

// The window system Qt picks here when QT_QPA_PLATFORM names none, read
// from the environment as Qt reads it.
QString defaultPlatform();

// The name a local server listens at and a later start connects to.
QString serverAddress(const HandOverPlace& place);

// What is at the server's address now. Where servers are not files, the
// address is reported as an own socket, and the peer check decides.
PathFacts serverFacts(const HandOverPlace& place);

// Who is at the other end of a connection; nullopt when it cannot be told.
// `peer` says which end that is.
enum class Peer { Listens, Connected };
std::optional<PeerFacts> peerFacts(const QLocalSocket& socket, Peer peer);

// This process's user and session, as peerFacts() reports them.
PeerFacts ourFacts();

// Lets the running client, at the other end of `socket`, take the front when
// it comes back. A later start is the one the player just launched; where the
// system lets only that one come forward (Windows), it hands that right on.
void letPeerComeForward(const QLocalSocket& socket);

}  // namespace zclient::ui::handover
