// The engine alone: one browser view showing one address, and nothing else.
// The start-up benchmark runs it beside the client so that the client's own
// cost (menus, the descriptor request, the tray icon, the profile) shows as
// the difference between the two.
//
//   bench_bare_engine URL

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    // The client sets the same attribute before its application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
