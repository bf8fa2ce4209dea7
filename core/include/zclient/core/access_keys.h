#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zclient::core {

inline constexpr std::string_view kSeparatorCaption = "-";

// The texts to show for the entries of one menu list. Entries with a marker of
// their own and separators keep their caption; the others get an "&" before a
// letter or digit that no other entry of the list uses as its key, preferring
// their first character, then their others. An entry with no free character
// keeps its caption.
std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions);

}  // namespace zclient::core
