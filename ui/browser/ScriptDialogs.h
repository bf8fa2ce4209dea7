#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

#include "zclient/core/script_dialogs.h"

class QDialog;
class QWebEnginePage;

namespace zclient::ui {

// The boxes a page's script asks for (alert, confirm, prompt). Each stands
// over its own window but holds only its page, as a tab's box does in a
// browser: the menus, the tray and the close box stay the player's. A page
// that shows box after box is offered to have them stopped.
class ScriptDialogs : public QObject {
    Q_OBJECT
public:
    explicit ScriptDialogs(QWebEnginePage& page);

    void alert(const QUrl& origin, const QString& text);
    bool confirm(const QUrl& origin, const QString& text);
    bool prompt(const QUrl& origin, const QString& text, const QString& value, QString* result);

    // Answers the page's open box, if any, as cancelled and runs `done` once
    // no box of the page is on the call stack any more: only then may the
    // page be deleted.
    void closeThen(QObject* context, std::function<void()> done);

private:
    enum class Kind { Alert, Confirm, Prompt, Leave };
    bool run(Kind kind, const QUrl& origin, const QString& text, QString* value);

    QWebEnginePage& page_;
    core::ScriptDialogPolicy policy_;
    QPointer<QDialog> open_;
    int depth_ = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterClose_;
};

}  // namespace zclient::ui
