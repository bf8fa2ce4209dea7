#pragma once

namespace zclient::testing {

// Whether this Qt's engine opens the connection a page's preconnect hint
// names. Qt 6.11's does; Qt 6.4's leaves the hint unheard, and the start
// page then makes its own connection, as it would without one.
bool engineOpensHintedConnections();

}  // namespace zclient::testing
