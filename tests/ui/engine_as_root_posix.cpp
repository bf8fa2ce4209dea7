/*
 * Turns the engine's sandbox off when running as root, unless the variable already holds some
 * value.
 */
#include <unistd.h>

#include "tests/ui/qt_test_main.h"

namespace zclient::testing {

void allowEngineAsRoot() {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qInfo("running as root: browser sandbox disabled for the tests");
    }
}

}  // namespace zclient::testing
