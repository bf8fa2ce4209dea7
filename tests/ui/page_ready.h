#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtMath>
#include <memory>

namespace zclient::testing {

// Waits until the view's page has the view's own width, as the page itself
// reads it. The client may load its start page before the window appears:
// only once the window is up does the engine draw the page and take input,
// and here the window's frame (known only once shown) makes it narrower
// still. Tests that click or measure the page start from this point.
inline bool pageFitsItsView(QWebEngineView& view, int timeoutMs = 10'000) {
    return QTest::qWaitFor(
        [&view] {
            // Shared: an answer may come after this round has given up on it.
            auto width = std::make_shared<int>(-1);
            view.page()->runJavaScript(QStringLiteral("innerWidth"),
                                       [width](const QVariant& value) { *width = value.toInt(); });
            (void)QTest::qWaitFor([&width] { return *width >= 0; }, 1000);
            return *width == qRound(view.width() / view.zoomFactor());
        },
        timeoutMs);
}

}  // namespace zclient::testing
