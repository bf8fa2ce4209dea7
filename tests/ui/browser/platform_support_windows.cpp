#include <windows.h>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QTimer>
#include <cwchar>
#include <utility>

#include "tests/ui/browser/platform_support.h"

namespace zclient::testing {

void killProcess(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) return;
    TerminateProcess(process, 1);
    CloseHandle(process);
}

namespace {

// The print dialog Windows shows: a dialog box of this thread's, on the screen.
HWND shownPrintDialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (IsWindowVisible(hwnd) && std::wcscmp(name, L"#32770") == 0) {
                *reinterpret_cast<HWND*>(result) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// QPrintDialog shows Windows's own dialog (PrintDlgEx), which runs a loop of
// its own until it closes. That loop still delivers Qt's timers, so this one
// finds the dialog and presses its Cancel: once `ready` holds, or after 10 s,
// so that a dialog that stopped the game fails the test instead of hanging it.
bool answerPrintDialog(QPrintDialog& dialog, const QString&, std::function<bool()> ready) {
    auto* timer = new QTimer(&dialog);
    QElapsedTimer open;
    open.start();
    QObject::connect(timer, &QTimer::timeout, &dialog, [open, ready = std::move(ready)] {
        HWND shown = shownPrintDialog();
        if (shown && (ready() || open.hasExpired(10000)))
            PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
    });
    timer->start(50);
    return false;
}

}  // namespace zclient::testing
