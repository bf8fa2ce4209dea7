#pragma once

#include <string_view>
#include <vector>

namespace zclient::core {

// Cuts text at every occurrence of sep. Empty pieces are dropped and nothing is
// trimmed, so runs of separators, a leading or a trailing one add nothing.
// The views point into text.
std::vector<std::string_view> splitPieces(std::string_view text, char sep);

}  // namespace zclient::core
