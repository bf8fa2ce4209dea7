#include "tests/ui/qt_test_main.h"

namespace zclient::testing {

// An administrator's engine keeps its sandbox: nothing to turn off.
void allowEngineAsRoot() {}

}  // namespace zclient::testing
