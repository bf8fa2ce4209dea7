#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zclient::core {

// The one character that starts at text[at], if it is well-formed UTF-8
// (shortest form, no surrogates, at most U+10FFFF): its length in bytes and
// its code point. Length 0 when it is not.
struct Utf8Char {
    std::size_t length = 0;
    char32_t code = 0;
};
Utf8Char utf8CharAt(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The server writes the descriptor in its players' Windows code page,
// Windows-1254 (Turkish), or in UTF-8. Decided once for the whole text: valid
// UTF-8 (ASCII included) stays as it is, anything else is read as
// Windows-1254. The result is UTF-8, the client's own text.
std::string descriptorText(std::string_view bytes);

}  // namespace zclient::core
