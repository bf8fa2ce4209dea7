#include "tests/ui/engine_hints.h"

namespace zclient::testing {

bool engineOpensHintedConnections() {
    return true;
}

}  // namespace zclient::testing
