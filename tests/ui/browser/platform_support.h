#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QPrintDialog;

namespace zclient::testing {

// What the browser tests ask of the platform. Each platform has a file of
// its own (platform_support_posix.cpp, platform_support_windows.cpp).

// Ends a process at once, as a crash would: no clean-up of its own runs.
void killProcess(qint64 pid);

// Answers a print dialog that is about to open, once `ready` holds while it
// is up. Where the dialog can be told a file (Qt's own dialog on Unix) it
// prints into `file`; Windows's dialog prints only to printers, so it is
// cancelled there. Returns whether the page will be printed.
bool answerPrintDialog(QPrintDialog& dialog, const QString& file, std::function<bool()> ready);

}  // namespace zclient::testing
