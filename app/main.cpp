#include <QApplication>
#include <string>
#include <vector>

#include "AppIcon.h"
#include "BrowserStorage.h"
#include "UMain.h"
#include "qt_text.h"
#include "zclient/core/texts.h"

int main(int argc, char* argv[]) {
    // The first argument is the player's client id whatever it looks like, so
    // Qt is given none of them: "-style" or "-platform" is an id like any other.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(qtArgc, qtArgv);
    const QString title = zclient::ui::fromCodePage(zclient::core::kAppTitle);
    QApplication::setApplicationName(title);
    QApplication::setWindowIcon(zclient::ui::appIcon());
    // The program ends when the main window closes, not when its last window does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared first, so that it outlives every page that uses it.
    zclient::ui::BrowserStorage storage;

    zclient::ui::TfrmZClient frmZClient({args, ZCLIENT_SERVER_URL, {}}, storage.profile());
    QObject::connect(&frmZClient, &zclient::ui::TfrmZClient::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    frmZClient.show();
    return QApplication::exec();
}
