#include "ui/browser/PagePrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineView>
#include <utility>

namespace zclient::ui {

PagePrinter::PagePrinter(QWebEngineView& view, std::shared_ptr<const PrintDialogHook> hook)
    : QObject(&view), view_(view), hook_(std::move(hook)) {
    connect(&view, &QWebEngineView::printRequested, this, &PagePrinter::onPrintRequested);
    connect(&view, &QWebEngineView::printFinished, this, [this](bool) { printing_ = false; });
}

PagePrinter::~PagePrinter() = default;

void PagePrinter::onPrintRequested() {
    // One dialog and one print at a time: a page that asks again and again
    // gets no pile of dialogs.
    if (dialog_ || printing_) return;
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer_.get(), view_.window());
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    connect(dialog, &QDialog::accepted, this, [this] {
        printing_ = true;
        view_.print(printer_.get());
    });
    if (hook_ && *hook_) (*hook_)(*dialog);
    // Shown once the engine's task that asked has returned. On Windows the
    // dialog is the system's own, which runs a loop of its own until it
    // closes; Qt's events and timers go on in it, and so does the engine,
    // but only outside one of its own tasks: inside one, it runs nothing
    // else, and the game's window would stop until the dialog closed.
    QMetaObject::invokeMethod(dialog, &QWidget::show, Qt::QueuedConnection);
}

}  // namespace zclient::ui
