#pragma once

#include <QLockFile>
#include <QWebEngineProfile>
#include <memory>

namespace zclient::ui {

// The browser's profile: on disk, so that the game's login and cookies last
// as they would in a browser. The engine does not guard its storage against a
// second process, so a client started while another one runs browses off the
// record rather than share, and spoil, the first one's files.
class BrowserStorage {
public:
    BrowserStorage();
    ~BrowserStorage();
    BrowserStorage(const BrowserStorage&) = delete;
    BrowserStorage& operator=(const BrowserStorage&) = delete;

    // Where the on-disk profile's files are.
    static QString folder();

    QWebEngineProfile& profile() { return *profile_; }
    bool persistent() const { return !profile_->isOffTheRecord(); }

private:
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace zclient::ui
