#pragma once

#include <QWebEngineView>

namespace zclient::ui {

// A window's browser with the keys players reach for in any browser: F5 and
// Ctrl+R reload a page that stalled, Ctrl with the wheel, plus, minus and 0
// zooms the window's page (per window, for as long as the window lasts) so
// the table fits a small screen, Alt+Left and Alt+Right go back and forward.
// Its context menu offers only what the client lets happen. It tells its
// page when the player clicks or presses a key in it.
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserView(QWidget* parent);

    // The window's zoom, kept across the pages it shows.
    double zoom() const { return zoom_; }
    void zoomBy(int steps);
    void resetZoom();

    // The context menu the page's own would be, less what the client refuses.
    QMenu* createContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class KeyCommand { None, Reload, ZoomIn, ZoomOut, ZoomReset, Back, Forward };
    static KeyCommand commandFor(const QKeyEvent& key);
    void run(KeyCommand command);
    void applyZoom();
    // Puts this view's filter on a widget the engine has shown in it.
    void follow(QObject* child);

    double zoom_;
};

}  // namespace zclient::ui
