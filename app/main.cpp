#include <QApplication>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/EngineArgs.h"
#include "ui/AppIcon.h"
#include "ui/DescriptorRequest.h"
#include "ui/Startup.h"
#include "ui/UMain.h"
#include "ui/browser/BrowserStorage.h"
#include "ui/common/qt_text.h"
#include "ui/desktop/HandOver.h"
#include "ui/desktop/Updater.h"
#include "ui/desktop/WindowActivation.h"
#include "zclient/core/texts.h"
#include "zclient/core/user_locale.h"

int main(int argc, char* argv[]) {
    // Before anything compares captions: Qt takes the user's locale on Unix
    // only, and Windows' C runtime folds no letter beyond A-Z without it.
    zclient::core::takeUserLocale();
    // The first argument is the player's client id whatever it looks like, so
    // Qt is given none of them: "-style" or "-platform" is an id like any other.
    // Qt gets only the engine's own switches.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<char*> qtArgv{argv[0]};
    for (const char* arg : zclient::ui::kEngineArgs) qtArgv.push_back(const_cast<char*>(arg));
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size() - 1);
    const auto launchTokens = zclient::ui::LaunchTokens::fromEnvironment();
    const QString title = zclient::ui::fromCoreText(zclient::core::kAppTitle);
    // The profile's folder, and with it the hand-over's name, follows it.
    QCoreApplication::setApplicationName(title);

    // A client already runs for this player: it comes back, and this start
    // ends before it has started Qt or the engine, or asked the server.
    zclient::ui::HandOver handOver(
        zclient::ui::HandOverPlace::forProfile(zclient::ui::BrowserStorage::folder()));
    if (handOver.claim(launchTokens) == zclient::ui::HandOver::Outcome::HandedOver) return 0;

    // Only now, once this start is known to go on, the descriptor request
    // goes out: it travels while Qt and the engine start, and the start-up
    // hears of its reply as an event. Whatever may end the program before
    // its window exists must come before this line.
    auto descriptorRequest = zclient::ui::startDescriptorRequest(args, ZCLIENT_SERVER_URL);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(qtArgc, qtArgv.data());
    // From here later starts are answered: "starting", then "shown". If the
    // listener cannot start, this client goes on alone.
    handOver.listen();
    QGuiApplication::setDesktopFileName(QStringLiteral(ZCLIENT_APP_ID));
    QApplication::setWindowIcon(zclient::ui::appIcon());
    // The program ends when the main window closes, not when its last window does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared first, so that it outlives every page that uses it.
    zclient::ui::BrowserStorage storage;

    zclient::ui::TfrmZClient frmZClient(storage.profile());
    // The player confirmed the close, perhaps while a start-up box was up:
    // the program ends, and the window never comes.
    QObject::connect(&frmZClient, &zclient::ui::TfrmZClient::closed, &app,
                     [] { QCoreApplication::exit(0); });
    zclient::ui::Startup startup(frmZClient, std::move(descriptorRequest));
    // The updater's first look waits for the start page, so that no start waits for it.
    zclient::ui::Updater updater;
    QObject::connect(&frmZClient, &zclient::ui::TfrmZClient::startPageSettled, &frmZClient,
                     [&updater] { updater.start(); });
    // The window is the player's once it is up: later starts bring it back.
    QObject::connect(&startup, &zclient::ui::Startup::done, &frmZClient, [&] {
        handOver.serve(&frmZClient, [&frmZClient](const zclient::ui::LaunchTokens& tokens) {
            frmZClient.bringBack(tokens);
        });
    });
    return QApplication::exec();
}
