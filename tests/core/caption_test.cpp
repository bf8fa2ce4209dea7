#include "zclient/core/caption.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "zclient/core/user_locale.h"

namespace zclient::core {
namespace {

// Switches the C library's locale for one test and puts the old one back.
// The first of the names that the C library knows is taken: glibc's names
// come first, then the Windows runtime's own for the same locale.
class ScopedLocale {
public:
    explicit ScopedLocale(std::initializer_list<const char*> names)
        : saved_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : names) {
            active_ = std::setlocale(LC_ALL, name) != nullptr;
            if (active_) break;
        }
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

struct StripCase {
    std::string caption;
    bool farEast;
    std::string stripped;
};

TEST(StripHotkeys, DropsMarkersAndKeepsDoubledAmpersands) {
    const StripCase cases[] = {
        {"Games", false, "Games"},
        {"&Games", false, "Games"},
        {"Ga&mes", false, "Games"},
        {"R&&D", false, "R&D"},
        {"&&", false, "&"},
        {"&&&A", false, "&A"},
        {"&", false, ""},
        {"Oyun&", false, "Oyun"},
        {"A&&", false, "A&"},
        {"", false, ""},
        // The far-east "(&X)" group goes whole only in far-east locales.
        {"Oyun(&G)", false, "Oyun(G)"},
        {"Oyun(&G)", true, "Oyun"},
        {"Oyun (&G)...", true, "Oyun ..."},
        {"&Oyun(&G)", true, "Oyun"},
        {"(&GG)", true, "(GG)"},
        {"(&G", true, "(G"},
        {"(G)", true, "(G)"},
        {"(&)", true, "()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("caption '" + c.caption + "' farEast " + std::to_string(c.farEast));
        EXPECT_EQ(stripHotkeys(c.caption, c.farEast), c.stripped);
    }
}

TEST(IsFarEastLocale, ChineseJapaneseAndKoreanOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"ja_JP.UTF-8", true}, {"zh_CN", true},   {"zh_TW.Big5", true}, {"ko", true},
        {"ko_KR.eucKR", true}, {"ja@x", true},    {"zh-Hans", true},    {"C", false},
        {"C.UTF-8", false},    {"POSIX", false},  {"", false},          {"tr_TR.UTF-8", false},
        {"en_US", false},      {"kok_IN", false}, {"jam", false},       {"j", false},
    };
    for (const auto& [name, farEast] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isFarEastLocale(name), farEast);
    }
}

struct MatchCase {
    std::string a;
    std::string b;
    bool farEast;
    bool match;
};

void expectMatches(const MatchCase* begin, const MatchCase* end) {
    for (const MatchCase* c = begin; c != end; ++c) {
        SCOPED_TRACE("'" + c->a + "' vs '" + c->b + "' farEast " + std::to_string(c->farEast));
        const CaptionMatcher matcher(c->farEast);
        EXPECT_EQ(matcher.matches(c->a, c->b), c->match);
        EXPECT_EQ(matcher.matches(c->b, c->a), c->match);
    }
}

TEST(CaptionMatcher, IgnoresMarkersAndAsciiCase) {
    const MatchCase cases[] = {
        {"Games", "Games", false, true},
        {"Games", "games", false, true},
        {"&Games", "games", false, true},
        {"GAMES", "ga&mes", false, true},
        {"Zelvan", "&ZELVAN", false, true},
        {"R&&D", "r&&d", false, true},
        {"R&&D", "r&d", false, false},
        {"", "&", false, true},
        {"Games", "Games ", false, false},
        {" Games", "Games", false, false},
        {"Games\r", "Games", false, false},
        {"R&&D", "RD", false, false},
        {"Game", "Games", false, false},
        {"Oyun(&G)", "oyun", true, true},
        {"Oyun(&G)", "oyun", false, false},
        {"Oyun(&G)", "Oyun(G)", false, true},
        // Bytes that do not decode in the C locale are compared as they are.
        {"\xC7", "\xC7", false, true},
        {"\xC7", "\xE7", false, false},
        {"\xC7", "C", false, false},
    };
    expectMatches(std::begin(cases), std::end(cases));
}

TEST(CaptionMatcher, FollowsTheLocaleBeyondAscii) {
    ScopedLocale locale({"C.UTF-8", "English_United States.1252"});
    if (!locale.active()) GTEST_SKIP() << "no C.UTF-8 locale";
    const MatchCase cases[] = {
        {"\xC3\x87"
         "ay",
         "\xC3\xA7"
         "AY",
         false, true},  // Çay, çAY
        {"\xC3\x96"
         "d\xC3\xBCl",
         "\xC3\xB6"
         "D\xC3\x9C"
         "L",
         false, true},  // Ödül, öDÜL
        {"\xD0\x98\xD0\x93\xD0\xA0\xD0\x90", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0", false, true},
        {"\xC3\x87"
         "ay",
         "Cay", false, false},
        // Bad UTF-8 matches itself only, and never a real character.
        {"\xFF"
         "a",
         "\xFF"
         "A",
         false, true},
        {"\xFF", "\xFE", false, false},
        {"\xC3", "\xC3\x87", false, false},
        // A far-east key may be a character of several bytes.
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0(&\xE3\x81\x82)",
         "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", true, true},
    };
    expectMatches(std::begin(cases), std::end(cases));
}

// Turkish lowers "I" to a dotless i; ASCII letters must still match their other case.
TEST(CaptionMatcher, AsciiCaseHoldsUnderTurkishRules) {
    ScopedLocale locale({"tr_TR.UTF-8", "Turkish_Turkey.1254"});
    if (!locale.active()) GTEST_SKIP() << "no tr_TR.UTF-8 locale";
    const MatchCase cases[] = {
        {"GIZLE!", "Gizle!", false, true},
        {"OYUNLARIMIZ", "oyunlarimiz", false, true},
        {"\xC3\x87IKI\xC5\x9E", "\xC3\xA7iki\xC5\x9F", false, true},  // ÇIKIŞ, çikiş
    };
    expectMatches(std::begin(cases), std::end(cases));
}

// What the program does first. ctest names a Turkish desktop in the
// environment (tests/core/CMakeLists.txt), which is where glibc and Wine
// take the user's locale from; Windows itself takes the user's settings.
TEST(CaptionMatcher, FoldsTurkishLettersInTheUserLocaleTheProgramTakes) {
    bool named = false;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        named = named || (value != nullptr && *value != '\0');
    }
    if (!named) GTEST_SKIP() << "the environment names no locale";
    const ScopedLocale putBack({"C"});
    if (!takeUserLocale()) GTEST_SKIP() << "the user's locale is not installed";
    const MatchCase cases[] = {
        {"Menu \xC3\x96"
         "D\xC3\x9C"
         "L",
         "menu \xC3\xB6"
         "d\xC3\xBC"
         "l",
         false, true},  // ÖDÜL, ödül
        {"\xC3\x87"
         "A\xC4\x9E",
         "\xC3\xA7"
         "a\xC4\x9F",
         false, true},  // ÇAĞ, çağ
        {"\xC5\x9E"
         "EKER",
         "\xC5\x9F"
         "eker",
         false, true},  // ŞEKER, şeker
        {"\xC3\x9C"
         "\xC3\x87",
         "\xC3\xBC"
         "\xC3\xA7",
         false, true},  // ÜÇ, üç
        {"\xC3\x87IKI\xC5\x9E", "\xC3\xA7iki\xC5\x9F", false,
         true},  // ÇIKIŞ, çikiş: ASCII I stays i
        {"\xC3\x96"
         "D\xC3\x9C"
         "L",
         "ODUL", false, false},  // ÖDÜL, ODUL
    };
    expectMatches(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace zclient::core
