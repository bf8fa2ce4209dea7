#pragma once

#include <unistd.h>
#include <QApplication>
#include <QTest>

// A test program for windows with the real engine. Chromium refuses its
// sandbox as root: only the tests turn it off then, and say so.
#define ZCLIENT_QT_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char** argv) {                                                       \
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) { \
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                    \
            qInfo("running as root: browser sandbox disabled for the tests");               \
        }                                                                                   \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                         \
        QApplication app(argc, argv);                                                       \
        TestClass test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                             \
    }
