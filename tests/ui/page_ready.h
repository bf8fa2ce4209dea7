#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtMath>
#include <memory>

namespace zclient::testing {

// Waits until the view's page is up in its window: it has the view's own
// width, as the page itself reads it, and its first paint has been shown.
// The client may load its start page before the window appears: only once
// the window is up does the engine draw the page, and until the page's first
// paint has been shown the engine drops the clicks and keys meant for it.
// Here, too, the window's frame (known only once shown) makes it narrower
// still. Tests that click or measure the page start from this point.
inline bool pageIsUp(QWebEngineView& view, int timeoutMs = 10'000) {
    return QTest::qWaitFor(
        [&view] {
            // Shared: an answer may come after this round has given up on it.
            auto answer = std::make_shared<QVariant>();
            view.page()->runJavaScript(
                QStringLiteral("[innerWidth, performance.getEntriesByName('first-paint').length]"),
                [answer](const QVariant& value) { *answer = value; });
            (void)QTest::qWaitFor([&answer] { return answer->isValid(); }, 1000);
            const QVariantList read = answer->toList();
            return read.size() == 2 &&
                   read[0].toInt() == qRound(view.width() / view.zoomFactor()) &&
                   read[1].toInt() > 0;
        },
        timeoutMs);
}

}  // namespace zclient::testing
