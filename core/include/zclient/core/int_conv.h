#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zclient::core {

// The descriptor's text-to-integer rule: leading spaces, an optional sign, then
// decimal digits in the signed 32-bit range or hexadecimal digits after "$",
// "x", "X", "0x" or "0X" (at most eight significant ones, read as a 32-bit
// two's-complement value). Nothing may follow. Anything else is nullopt.
std::optional<std::int32_t> textToInt(std::string_view text);

}  // namespace zclient::core
