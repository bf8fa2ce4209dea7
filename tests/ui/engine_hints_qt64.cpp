#include "tests/ui/engine_hints.h"

namespace zclient::testing {

// Qt 6.4's engine binds no handler for a page's network hints. The releases
// between it and 6.11 are not known here either way, and are not held to it.
bool engineOpensHintedConnections() {
    return false;
}

}  // namespace zclient::testing
