#include <winsparkle/winsparkle.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>
#include <string>

#include "ui/desktop/Updater.h"

namespace zclient::ui {
namespace {

// WinSparkle's settings (when it last looked, a version the player skipped)
// live under HKCU\Software\<company>\<application name>\WinSparkle.
constexpr const wchar_t* kCompany = L"Zelvan";
constexpr int kCheckIntervalSeconds = 24 * 60 * 60;

// Both are called on WinSparkle's own thread, once the player has chosen to
// install in WinSparkle's window. The game keeps nothing unsaved in the
// client, so it may always end.
int __cdecl canShutDown() {
    return 1;
}

// The installer is running and waits for this client to end. The end is the
// one a confirmed close makes, on the UI thread, without asking again. The
// application object outlives every call: win_sparkle_cleanup, before it
// goes, stops the thread that calls.
void __cdecl shutDown() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace

Updater::~Updater() {
    if (started_) win_sparkle_cleanup();
}

void Updater::start() {
    if (started_) return;
    // Without a key it can read, WinSparkle would install whatever it
    // downloads: then there is no updater at all.
    if (win_sparkle_set_eddsa_public_key(ZCLIENT_UPDATE_PUBLIC_KEY) == 0) {
        qWarning("zclient: the updater is off: its public key cannot be read");
        return;
    }
    win_sparkle_set_appcast_url(ZCLIENT_APPCAST_URL);
    // Before the settings below: they are written under the key these name.
    const std::wstring app = QCoreApplication::applicationName().toStdWString();
    win_sparkle_set_app_details(kCompany, app.c_str(), L"" ZCLIENT_VERSION);
    win_sparkle_set_lang("tr");
    // Decided for the player, so WinSparkle never asks whether to look.
    win_sparkle_set_automatic_check_for_updates(1);
    win_sparkle_set_update_check_interval(kCheckIntervalSeconds);
    win_sparkle_set_can_shutdown_callback(&canShutDown);
    win_sparkle_set_shutdown_request_callback(&shutDown);
    win_sparkle_init();
    started_ = true;
}

}  // namespace zclient::ui
