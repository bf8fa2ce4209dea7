#include "zclient/core/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zclient/core/descriptor.h"
#include "zclient/core/recording_target.h"

namespace zclient::core {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    const char* why;
    std::string bytes;
    std::string text;  // UTF-8
};

TEST(DescriptorText, KeepsUtf8AndReadsEverythingElseAsWindows1254) {
    const DecodeCase cases[] = {
        {"ASCII is both", "Menu=Oyun,StartURL=http://a/b?c=1", "Menu=Oyun,StartURL=http://a/b?c=1"},
        {"empty", "", ""},
        {"UTF-8 stays", "Menu=Yard\xC4\xB1m", "Menu=Yard\xC4\xB1m"},
        {"UTF-8 with every Turkish letter",
         "\xC3\x87\xC4\x9E\xC4\xB0\xC3\x96\xC5\x9E\xC3\x9C\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F"
         "\xC3"
         "\xBC",
         "\xC3\x87\xC4\x9E\xC4\xB0\xC3\x96\xC5\x9E\xC3\x9C\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F"
         "\xC3"
         "\xBC"},
        {"Windows-1254 Yardim", "Menu=Yard\xFDm", "Menu=Yard\xC4\xB1m"},
        // Ç Ğ İ Ö Ş Ü ç ğ ı ö ş ü
        {"Windows-1254, every Turkish letter", "\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC",
         "\xC3\x87\xC4\x9E\xC4\xB0\xC3\x96\xC5\x9E\xC3\x9C\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F"
         "\xC3"
         "\xBC"},
        {"Windows-1254 Odueller and Cikis", "\xD6\x64\xFCller,\xC7\xFDk\xFD\xFE",
         "\xC3\x96\x64\xC3\xBCller,\xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F"},
        {"the euro sign and quotes", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"bytes the code page leaves open keep their value", "\x81\x8D\x9E",
         "\xC2\x81\xC2\x8D\xC2\x9E"},
        // The last byte of the table of 0x80-0x9F, the first after it, the last of all.
        {"the edges of the code page's table", "\x9F\xA0\xFF", "\xC5\xB8\xC2\xA0\xC3\xBF"},
        // A playing card, and the last code point there is.
        {"four-byte UTF-8 up to the last lead byte stays", "\xF0\x9F\x82\xA1 \xF4\x8F\xBF\xBF",
         "\xF0\x9F\x82\xA1 \xF4\x8F\xBF\xBF"},
        // One stray byte decides for the whole text: the valid UTF-8 before it is read as 1254 too.
        {"valid in neither: decided once for all", "\xC4\xB1 \xFD", "\xC3\x84\xC2\xB1 \xC4\xB1"},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a UTF-16 surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"a cut sequence is not UTF-8", "ab\xC4", "ab\xC3\x84"},
        {"NUL and line ends pass", "a\0b\r\n"s, "a\0b\r\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(descriptorText(c.bytes), c.text);
        EXPECT_TRUE(isValidUtf8(descriptorText(c.bytes)));
    }
}

TEST(DescriptorText, CaptionsAddressesAndMenuLookupSeeTheDecodedText) {
    auto target = RecordingTarget::withBuiltInMenu();
    // Windows-1254 throughout: a new menu, an entry with a Turkish address,
    // and the built-in menu found again despite the Turkish letters elsewhere.
    const std::string descriptor =
        "Menu=Yard\xFDm\nMenuItem=\xC7\xFDk\xFD\xFE,Action=http://a/\xF6\x64\xFCl\n"
        "Menu=yard\xFDm\nMenuItem=\xDC\x63ret\nMenu=ZELVAN\nMenuItem=S\xFDra";
    const ApplyResult result = applyDescriptor(descriptor, target, CaptionMatcher());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(target.log(), (std::vector<std::string>{
                                "appendMenu Yard\xC4\xB1m",
                                "insertItem 1 \xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F",
                                "setActionUrl 0 http://a/\xC3\xB6\x64\xC3\xBCl",
                                "insertItem 1 \xC3\x9C\x63ret",
                                "insertItem 0 S\xC4\xB1ra",
                            }));
}

}  // namespace
}  // namespace zclient::core
