#include "ui/browser/BrowserStorage.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

namespace zclient::ui {
namespace {
const QString kProfileName = QStringLiteral("zclient");
}

// Where the engine keeps a named profile's files: its own default, which on
// Windows is the roaming application data (its cache goes to the local one).
// The profile is the player's login and the game's cookies, which follow the
// player to another PC of a roaming account; and moving it now would log out
// every player already installed. The hand-over's lock and pipe stay in the
// local application data: they stand for a client running on this PC, in
// this logon session, which no other PC shares.
QString BrowserStorage::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/QtWebEngine/" +
           kProfileName;
}

BrowserStorage::BrowserStorage() {
    const QString profileFolder = folder();
    QDir().mkpath(QFileInfo(profileFolder).path());
    auto lock = std::make_unique<QLockFile>(profileFolder + ".lock");
    lock->setStaleLockTime(0);  // only a live process holds it
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        profile_ = std::make_unique<QWebEngineProfile>(kProfileName);
    } else {
        profile_ = std::make_unique<QWebEngineProfile>();
    }
}

// The lock goes only after the profile, which flushes its files as it goes.
BrowserStorage::~BrowserStorage() {
    profile_.reset();
}

}  // namespace zclient::ui
