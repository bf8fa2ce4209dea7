#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QPrintDialog;
class QPrinter;
class QWebEngineView;

namespace zclient::ui {

// Called with every print dialog just before it opens, so that tests can
// read it and answer it.
using PrintDialogHook = std::function<void(QPrintDialog&)>;

// A page's window.print(): the desktop's print dialog for the page, and the
// page printed on OK. The dialog holds nothing: the game's pages go on, and
// the page's window, its close box and the rest of the client stay usable
// while it is open. Windows's own dialog, the one exception, holds the page's
// window (and only it) until it closes; the game goes on under it.
class PagePrinter : public QObject {
    Q_OBJECT
public:
    PagePrinter(QWebEngineView& view, std::shared_ptr<const PrintDialogHook> hook);
    ~PagePrinter() override;

private:
    void onPrintRequested();

    QWebEngineView& view_;
    std::shared_ptr<const PrintDialogHook> hook_;
    std::unique_ptr<QPrinter> printer_;  // in use until the engine has printed
    QPointer<QPrintDialog> dialog_;
    bool printing_ = false;
};

}  // namespace zclient::ui
