#pragma once

#include <QApplication>
#include <QTest>

namespace zclient::testing {

// Chromium refuses its sandbox as root on Linux: only the tests turn it off
// then, and say so. Each platform has a file of its own
// (engine_as_root_posix.cpp, engine_as_root_windows.cpp).
void allowEngineAsRoot();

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
