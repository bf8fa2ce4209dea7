#include <sys/types.h>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>
#include <csignal>
#include <functional>
#include <utility>

#include "tests/ui/browser/platform_support.h"

namespace zclient::testing {

void killProcess(qint64 pid) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool answerPrintDialog(QPrintDialog& dialog, const QString& file, std::function<bool()> ready) {
    auto* timer = new QTimer(&dialog);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, file, ready = std::move(ready)] {
        if (!dialog.isVisible() || !ready()) return;
        // Without a print server the dialog prints to a file, named in its own field.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(file);
        dialog.accept();
    });
    timer->start(50);
    return true;
}

}  // namespace zclient::testing
