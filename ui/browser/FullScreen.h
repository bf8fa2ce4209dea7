#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineFullScreenRequest>
#include <vector>

class QShortcut;
class QWebEnginePage;
class QWidget;

namespace zclient::ui {

// Puts a window into full screen when its page asks, with the page alone on
// the screen, and back as it was when the page or the player (Esc) ends it.
class FullScreen : public QObject {
    Q_OBJECT
public:
    // The chrome (menu bar, status bar) is hidden while the page fills the screen.
    FullScreen(QWidget& window, QWebEnginePage& page, std::vector<QWidget*> chrome);

private:
    void onRequest(QWebEngineFullScreenRequest request);

    QWidget& window_;
    QWebEnginePage& page_;
    std::vector<QPointer<QWidget>> chrome_;
    std::vector<QPointer<QWidget>> hidden_;
    Qt::WindowStates before_;
    QShortcut* exit_;
};

}  // namespace zclient::ui
