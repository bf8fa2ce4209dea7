#include "ui/browser/BrowserView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <initializer_list>

#include "ui/browser/BrowserPage.h"
#include "zclient/core/zoom.h"

namespace zclient::ui {

BrowserView::BrowserView(QWidget* parent) : QWebEngineView(parent), zoom_(core::kDefaultZoom) {
    // Also hears of the engine's input widgets, which come with the first
    // page and are made again after the render process has gone.
    installEventFilter(this);
    // A page shown after its render process died starts again at the
    // engine's own zoom on newer engines: the window's zoom is put back.
    connect(this, &QWebEngineView::loadStarted, this, &BrowserView::applyZoom);
    connect(this, &QWebEngineView::loadFinished, this, &BrowserView::applyZoom);
}

void BrowserView::zoomBy(int steps) {
    zoom_ = core::zoomStep(zoom_, steps);
    applyZoom();
}

void BrowserView::resetZoom() {
    zoom_ = core::kDefaultZoom;
    applyZoom();
}

void BrowserView::applyZoom() {
    if (QWebEnginePage* shown = page(); shown && !qFuzzyCompare(shown->zoomFactor(), zoom_))
        shown->setZoomFactor(zoom_);
}

QMenu* BrowserView::createContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // Saving is refused (the client keeps nothing): its entries would do nothing.
    QWebEnginePage* shown = page();
    for (QWebEnginePage::WebAction refused :
         {QWebEnginePage::SavePage, QWebEnginePage::DownloadImageToDisk,
          QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadMediaToDisk}) {
        if (QAction* entry = shown ? shown->action(refused) : nullptr) menu->removeAction(entry);
    }
    // A separator left at an end or beside another hides itself.
    menu->setSeparatorsCollapsible(true);
    return menu;
}

void BrowserView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

BrowserView::KeyCommand BrowserView::commandFor(const QKeyEvent& key) {
    // Shift is left out: on most layouts "+" is a shifted key.
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int code = key.key();
    if (mods == Qt::NoModifier && code == Qt::Key_F5) return KeyCommand::Reload;
    if (mods == Qt::ControlModifier) {
        switch (code) {
            case Qt::Key_R:
                return KeyCommand::Reload;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                return KeyCommand::ZoomIn;
            case Qt::Key_Minus:
                return KeyCommand::ZoomOut;
            case Qt::Key_0:
                return KeyCommand::ZoomReset;
            default:
                break;
        }
    }
    if (mods == Qt::AltModifier && code == Qt::Key_Left) return KeyCommand::Back;
    if (mods == Qt::AltModifier && code == Qt::Key_Right) return KeyCommand::Forward;
    return KeyCommand::None;
}

void BrowserView::run(KeyCommand command) {
    QWebEnginePage* shown = page();
    if (!shown) return;
    switch (command) {
        case KeyCommand::Reload:
            shown->triggerAction(QWebEnginePage::Reload);
            break;
        case KeyCommand::ZoomIn:
            zoomBy(1);
            break;
        case KeyCommand::ZoomOut:
            zoomBy(-1);
            break;
        case KeyCommand::ZoomReset:
            resetZoom();
            break;
        case KeyCommand::Back:
            shown->triggerAction(QWebEnginePage::Back);
            break;
        case KeyCommand::Forward:
            shown->triggerAction(QWebEnginePage::Forward);
            break;
        case KeyCommand::None:
            break;
    }
}

void BrowserView::follow(QObject* child) {
    // Each widget the engine shows in the view is where the player's keys
    // and clicks may land; a window (the context menu) is left alone. A
    // widget filtered already keeps one filter.
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
        widget->installEventFilter(this);
}

bool BrowserView::eventFilter(QObject* watched, QEvent* event) {
    // The page learns when the player acted: a link may then reach the
    // desktop, a window open beyond the page's allowance.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            if (auto* browser = qobject_cast<BrowserPage*>(page())) browser->noteUserGesture();
            break;
        default:
            break;
    }
    switch (event->type()) {
        case QEvent::ChildPolished:
            if (watched == this) follow(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::ShortcutOverride:
            // The window's own keys come to it as key presses, before any shortcut.
            if (commandFor(*static_cast<QKeyEvent*>(event)) != KeyCommand::None) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (const KeyCommand command = commandFor(*static_cast<QKeyEvent*>(event));
                command != KeyCommand::None) {
                run(command);
                return true;
            }
            break;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                const int delta = wheel->angleDelta().y();
                if (delta != 0) zoomBy(delta > 0 ? 1 : -1);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

}  // namespace zclient::ui
