/*
 * Runs caption lists through withAccessKeys and compares the results with the expected markers. A
 * table drives one loop, which also strips the markers from input and output to show that the
 * readable text is unchanged.
 */
#include "zclient/core/access_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zclient/core/caption.h"

namespace zclient::core {
namespace {

struct KeysCase {
    const char* why;
    // One menu's captions in order; keys need to be distinct only within this list.
    std::vector<std::string> captions;
    std::vector<std::string> shown;
};

TEST(WithAccessKeys, ChoosesDistinctKeysPreferringFirstLetters) {
    // In the row with "Ab", "Abx" and "Bc", A and B go to the first and third captions as first
    // letters, so "Abx" finds both taken and falls to x. A marker already present reserves its
    // letter in the same way: "Ka&pat" holds p, so "Pano" gets a.
    const KeysCase cases[] = {
        {"first letters", {"Zelvan", "Gizle!", "Kapat"}, {"&Zelvan", "&Gizle!", "&Kapat"}},
        {"separators get none", {"-", "Gizle!", "-", "Kapat"}, {"-", "&Gizle!", "-", "&Kapat"}},
        {"tray menu", {"Goster", "-", "Kapat"}, {"&Goster", "-", "&Kapat"}},
        {"a clash falls to the next free letter", {"Gizle!", "Goster"}, {"&Gizle!", "G&oster"}},
        {"case does not make a key distinct", {"apple", "Avocado"}, {"&apple", "A&vocado"}},
        // Every first letter that can be had is taken before any other letter.
        {"first letters before other letters", {"Ab", "Abx", "Bc"}, {"&Ab", "Ab&x", "&Bc"}},
        {"explicit markers are kept and reserved",
         {"Ka&pat", "Pano", "Kayit"},
         {"Ka&pat", "P&ano", "&Kayit"}},
        {"an explicit marker at the start", {"&Zebra", "Zelvan"}, {"&Zebra", "Z&elvan"}},
        {"a doubled ampersand is no marker", {"R&&D", "Rapor"}, {"&R&&D", "R&apor"}},
        {"a key after a doubled ampersand", {"R", "R&&D"}, {"&R", "R&&&D"}},
        {"a trailing ampersand is no marker", {"Oyun&"}, {"&Oyun&"}},
        {"no free letter keeps the caption", {"A", "a"}, {"&A", "a"}},
        {"no letter at all", {"!?", "Kapat"}, {"!?", "&Kapat"}},
        {"empty caption", {""}, {""}},
        {"digits are keys", {"1. Oda", "2. Oda"}, {"&1. Oda", "&2. Oda"}},
        {"never inside a multi-byte character", {"\xC3\x87\xC4\xB1k"}, {"\xC3\x87\xC4\xB1&k"}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto shown = withAccessKeys(c.captions);
        EXPECT_EQ(shown, c.shown);
        // Keys are only ever added: the caption the player reads stays the same.
        ASSERT_EQ(shown.size(), c.captions.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Passing false keeps a far-east "(&X)" group's letter and brackets in the comparison.
            EXPECT_EQ(stripHotkeys(shown[i], false), stripHotkeys(c.captions[i], false));
        }
    }
}

}  // namespace
}  // namespace zclient::core
