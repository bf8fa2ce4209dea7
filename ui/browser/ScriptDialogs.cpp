#include "ui/browser/ScriptDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <string>

#include "ui/common/WindowLook.h"
#include "ui/common/qt_text.h"

namespace zclient::ui {
namespace {

using Clock = core::ScriptDialogPolicy::Clock;

// The engine's own question before a page with a beforeunload handler is left.
QString engineLeaveText() {
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// Disables a widget for as long as it lives, if it was enabled.
class Disabled {
public:
    explicit Disabled(QWidget* widget) : widget_(widget && widget->isEnabled() ? widget : nullptr) {
        if (widget_) widget_->setEnabled(false);
    }
    ~Disabled() {
        if (widget_) widget_->setEnabled(true);
    }
    Disabled(const Disabled&) = delete;
    Disabled& operator=(const Disabled&) = delete;

private:
    QPointer<QWidget> widget_;
};

}  // namespace

ScriptDialogs::ScriptDialogs(QWebEnginePage& page) : QObject(&page), page_(page) {
    // Same-document navigations do not start a load: only a new document
    // lets a stopped page show boxes again.
    connect(&page, &QWebEnginePage::loadStarted, this, [this] { policy_.pageLoaded(); });
}

void ScriptDialogs::alert(const QUrl& origin, const QString& text) {
    run(Kind::Alert, origin, text, nullptr);
}

bool ScriptDialogs::confirm(const QUrl& origin, const QString& text) {
    // A stopped page's question before leaving lets the player go.
    if (text == engineLeaveText())
        return policy_.stopped() || run(Kind::Leave, origin, text, nullptr);
    return run(Kind::Confirm, origin, text, nullptr);
}

bool ScriptDialogs::prompt(const QUrl& origin, const QString& text, const QString& value,
                           QString* result) {
    QString answer = value;
    if (!run(Kind::Prompt, origin, text, &answer)) return false;
    if (result) *result = answer;
    return true;
}

void ScriptDialogs::closeThen(QObject* context, std::function<void()> done) {
    if (depth_ == 0) {
        QTimer::singleShot(0, context, std::move(done));
        return;
    }
    afterClose_.emplace_back(context, std::move(done));
    if (open_) open_->reject();
}

bool ScriptDialogs::run(Kind kind, const QUrl& origin, const QString& text, QString* value) {
    const core::ScriptDialogPolicy::Box box = policy_.next(Clock::now());
    if (box == core::ScriptDialogPolicy::Box::Stopped) return false;

    QWebEngineView* view = QWebEngineView::forPage(&page_);
    // Goes with its window if that goes first.
    const QPointer<QDialog> dialog = new QDialog(view ? view->window() : nullptr, Qt::Dialog);
    dialog->setObjectName(QStringLiteral("ScriptDialog"));
    dialog->setWindowTitle(
        fromCoreText(core::dialogCaption(toCoreText(origin.host(QUrl::FullyEncoded)))));
    applyWindowLook(*dialog);

    auto* layout = new QVBoxLayout(dialog);
    auto* message = new QLabel(kind == Kind::Leave ? fromCoreText(core::kLeavePageText) : text);
    message->setObjectName(QStringLiteral("text"));
    message->setTextFormat(Qt::PlainText);  // a page's text, never markup
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message);
    QLineEdit* answer = nullptr;
    if (kind == Kind::Prompt) {
        answer = new QLineEdit(value ? *value : QString());
        answer->setObjectName(QStringLiteral("answer"));
        layout->addWidget(answer);
    }
    QCheckBox* stop = nullptr;
    if (box == core::ScriptDialogPolicy::Box::WithStopChoice) {
        stop = new QCheckBox(fromCoreText(core::kStopBoxesText));
        stop->setObjectName(QStringLiteral("stopBoxes"));
        layout->addWidget(stop);
    }
    auto* buttons =
        new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                 : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    // Not modal: a modal box would hold the whole client, its close box
    // included. Only the page waits behind it, as its script does.
    const Disabled held(view);
    open_ = dialog;
    ++depth_;
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (answer) answer->setFocus();
    const QPointer<ScriptDialogs> alive(this);
    // Ends with the box, or with the program while the box is still open.
    loop.exec();
    if (!alive) return false;

    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    policy_.closed(Clock::now(), dialog && stop && stop->isChecked());
    if (dialog && answer && value) *value = answer->text();
    delete dialog;
    if (--depth_ == 0) {
        // The page's box is off the stack once this call has returned.
        for (auto& [context, done] : std::exchange(afterClose_, {})) {
            if (context) QTimer::singleShot(0, context, std::move(done));
        }
    }
    return accepted;
}

}  // namespace zclient::ui
