#include "zclient/core/caption.h"

#include <cwchar>
#include <cwctype>

#include "ascii.h"

namespace zclient::core {
namespace {

// Length of the UTF-8 or single-byte character that starts at s[i].
std::size_t charLength(std::string_view s, std::size_t i) {
    std::mbstate_t state{};
    const std::size_t n = std::mbrlen(s.data() + i, s.size() - i, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 1;
    return n;
}

// Bytes that do not decode keep their identity, away from any real character.
constexpr wchar_t kUndecodedBase = 0xDC00;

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

std::wstring CaptionMatcher::key(std::string_view caption) const {
    const std::string stripped = stripHotkeys(caption, farEast_);
    std::wstring out;
    out.reserve(stripped.size());
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < stripped.size()) {
        const auto byte = static_cast<unsigned char>(stripped[i]);
        if (byte < 0x80) {
            // ASCII folds the same in every locale: a Turkish one would lower
            // "I" to a dotless i and stop "GIZLE" matching "Gizle".
            out.push_back(static_cast<wchar_t>(asciiLower(static_cast<char>(byte))));
            ++i;
            continue;
        }
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, stripped.data() + i, stripped.size() - i, &state);
        if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            out.push_back(static_cast<wchar_t>(kUndecodedBase + byte));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
        i += n;
    }
    return out;
}

}  // namespace zclient::core
