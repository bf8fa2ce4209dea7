#pragma once

#include <string>
#include <string_view>

namespace zclient::core {

// The status bar's word for a download the client refused: "Indirme
// yapilmaz: " and the file's name.
std::string downloadRefusedText(std::string_view fileName);

}  // namespace zclient::core
