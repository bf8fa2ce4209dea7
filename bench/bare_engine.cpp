// The engine alone: one browser view showing one address, and nothing else.
// The start-up benchmark runs it beside the client so that the client's own
// cost (menus, the descriptor request, the tray icon) shows as the difference
// between the two.
//
//   bench_bare_engine [--profile NAME] [--size WxH] URL
//
// --profile gives the view a named profile on disk, as the client's is;
// without it the view has the engine's default, off-the-record one. --size
// is the view's window size, frame excluded.

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    const char* profileName = nullptr;
    int width = 0;
    int height = 0;
    const char* url = nullptr;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
            profileName = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            usage = std::sscanf(argv[++i], "%dx%d", &width, &height) != 2;
        } else {
            usage = url != nullptr;
            url = argv[i];
        }
    }
    if (usage || !url) {
        std::fprintf(stderr, "usage: %s [--profile NAME] [--size WxH] URL\n", argv[0]);
        return 2;
    }
    // The client sets the same attribute before its application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("bench_bare_engine"));

    // Declared first: the page goes before its profile.
    std::unique_ptr<QWebEngineProfile> profile;
    if (profileName)
        profile = std::make_unique<QWebEngineProfile>(QString::fromLocal8Bit(profileName));
    QWebEngineView view;
    if (profile) view.setPage(new QWebEnginePage(profile.get(), &view));
    if (width > 0 && height > 0) view.resize(width, height);
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(url)));
    view.show();
    return QApplication::exec();
}
