#pragma once

#include <QApplication>
#include <QTest>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace zclient::testing {

// Chromium refuses its sandbox as root on Linux: only the tests turn it off
// then, and say so.
inline void allowEngineAsRoot() {
#ifdef Q_OS_LINUX
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qInfo("running as root: browser sandbox disabled for the tests");
    }
#endif
}

}  // namespace zclient::testing

// A test program for windows with the real engine.
#define ZCLIENT_QT_TEST_MAIN(TestClass)                             \
    int main(int argc, char** argv) {                               \
        zclient::testing::allowEngineAsRoot();                      \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
        QApplication app(argc, argv);                               \
        TestClass test;                                             \
        return QTest::qExec(&test, argc, argv);                     \
    }
