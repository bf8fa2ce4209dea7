#include "zclient/core/caption.h"

#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <string_view>

#include "ascii.h"
#include "zclient/core/code_page.h"

namespace zclient::core {
namespace {

// Length of the character that starts at s[i]; a byte that is not UTF-8 is one.
std::size_t charLength(std::string_view s, std::size_t i) {
    const std::size_t n = utf8CharAt(s, i).length;
    return n == 0 ? 1 : n;
}

// Bytes that do not decode keep their identity, away from any real character.
constexpr char32_t kUndecodedBase = 0xDC00;

// The user's locale lowers what lies beyond ASCII (where the C library's
// wide characters reach it).
char32_t localeLower(char32_t code) {
    if (code > static_cast<char32_t>(WCHAR_MAX)) return code;
    return static_cast<char32_t>(std::towlower(static_cast<wint_t>(code)));
}

}  // namespace

std::string stripHotkeys(std::string_view caption, bool farEast) {
    std::string out;
    out.reserve(caption.size());
    std::size_t i = 0;
    while (i < caption.size()) {
        const char c = caption[i];
        if (farEast && c == '(' && i + 1 < caption.size() && caption[i + 1] == '&') {
            const std::size_t keyStart = i + 2;
            if (keyStart < caption.size()) {
                const std::size_t close = keyStart + charLength(caption, keyStart);
                if (close < caption.size() && caption[close] == ')') {
                    i = close + 1;
                    continue;
                }
            }
        }
        if (c == '&') {
            ++i;
            if (i < caption.size() && caption[i] == '&') {
                out.push_back('&');
                ++i;
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

bool isFarEastLocale(std::string_view localeName) {
    for (std::string_view lang : {"zh", "ja", "ko"}) {
        if (localeName.substr(0, 2) == lang &&
            (localeName.size() == 2 || localeName[2] == '_' || localeName[2] == '.' ||
             localeName[2] == '@' || localeName[2] == '-'))
            return true;
    }
    return false;
}

std::u32string CaptionMatcher::key(std::string_view caption) const {
    const std::string stripped = stripHotkeys(caption, farEast_);
    std::u32string out;
    out.reserve(stripped.size());
    std::size_t i = 0;
    while (i < stripped.size()) {
        const auto byte = static_cast<unsigned char>(stripped[i]);
        if (byte < 0x80) {
            // ASCII folds the same in every locale: a Turkish one would lower
            // "I" to a dotless i and stop "GIZLE" matching "Gizle".
            out.push_back(static_cast<char32_t>(asciiLower(static_cast<char>(byte))));
            ++i;
            continue;
        }
        const Utf8Char c = utf8CharAt(stripped, i);
        if (c.length == 0) {
            out.push_back(kUndecodedBase + byte);
            ++i;
            continue;
        }
        out.push_back(localeLower(c.code));
        i += c.length;
    }
    return out;
}

}  // namespace zclient::core
