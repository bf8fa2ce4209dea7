#pragma once

#include <string>
#include <string_view>

namespace zclient::core {

// Removes access-key markers: each "&" is dropped, "&&" leaves one "&". With
// farEast, a "(&X)" group (one character X) is dropped whole, as menus in
// Chinese, Japanese and Korean write their access keys.
std::string stripHotkeys(std::string_view caption, bool farEast);

// True for locale names such as "ja_JP.UTF-8", "zh_CN" or "ko".
bool isFarEastLocale(std::string_view localeName);

// Compares menu captions the way players read them: markers removed, then
// case-insensitively. Captions are the client's UTF-8 text; beyond ASCII,
// letters fold by the C library's current LC_CTYPE (the user's locale once
// the program has called setlocale). Bytes that do not decode are compared
// as they are.
class CaptionMatcher {
public:
    explicit CaptionMatcher(bool farEast = false) : farEast_(farEast) {}

    // A key that is equal for two captions exactly when they match.
    std::u32string key(std::string_view caption) const;
    bool matches(std::string_view a, std::string_view b) const { return key(a) == key(b); }

private:
    bool farEast_;
};

}  // namespace zclient::core
