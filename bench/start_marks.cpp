// Steps on the way to the start page, told on standard error for the
// start-up benchmark, which puts them in its timeline beside what it sees from
// outside (processes, requests, windows). Linked only into the benchmark's
// builds of the client and of the bare engine, never into the installed
// program, and it hooks in from outside: a static object, Qt's start-up
// routine and an event filter on the application. Both programs run as they
// are, and the same steps are read in both.
//
//   zclient-mark <seconds on the monotonic clock> <step>
//
//   main           the program's static objects made: main() is next
//   qapp           Qt's start-up routines run, part way into making the
//                  QApplication: its window system's plugin is loaded
//   page           the first page given to a browser view (the engine starts)
//   shown          the window holding that view shown
//   exposed        its first expose: the window system shows it
//   load-started   the view's first load started
//   load-finished  and finished; the filter goes with it

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>

namespace {

void mark(const char* step) {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock of Python's time.monotonic().
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "zclient-mark %.4f %s\n", std::chrono::duration<double>(now).count(),
                 step);
}

class StartMarks : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!view_) {
            // The view's first child is its page: nothing has loaded yet.
            if (event->type() == QEvent::ChildAdded) {
                if (auto* view = qobject_cast<QWebEngineView*>(object)) follow(view);
            }
        } else if (event->type() == QEvent::Show && object == view_->window() && !shown_) {
            shown_ = true;
            mark("shown");
        } else if (event->type() == QEvent::Expose && shown_ && !exposed_ &&
                   object == view_->window()->windowHandle() &&
                   static_cast<QWindow*>(object)->isExposed()) {
            exposed_ = true;
            mark("exposed");
        }
        return false;
    }

private:
    void follow(QWebEngineView* view) {
        view_ = view;
        mark("page");
        connect(
            view, &QWebEngineView::loadStarted, this, [] { mark("load-started"); },
            Qt::SingleShotConnection);
        connect(
            view, &QWebEngineView::loadFinished, this,
            [this] {
                mark("load-finished");
                QCoreApplication::instance()->removeEventFilter(this);
            },
            Qt::SingleShotConnection);
    }

    QPointer<QWebEngineView> view_;
    bool shown_ = false;
    bool exposed_ = false;
};

void applicationStarting() {
    mark("qapp");
    // Owned by the application, and gone with it.
    auto* marks = new StartMarks;
    marks->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(marks);
}

const bool kMainMarked = [] {
    mark("main");
    return true;
}();

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(applicationStarting)
