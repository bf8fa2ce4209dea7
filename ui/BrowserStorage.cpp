#include "BrowserStorage.h"

#include <QDir>
#include <QStandardPaths>

namespace zclient::ui {
namespace {
const QString kProfileName = QStringLiteral("zclient");
}

BrowserStorage::BrowserStorage() {
    // Where the engine keeps a named profile's files.
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/QtWebEngine";
    QDir().mkpath(root);
    auto lock = std::make_unique<QLockFile>(root + "/" + kProfileName + ".lock");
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
