#include "zclient/core/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zclient/core/descriptor.h"
#include "zclient/core/recording_target.h"

namespace zclient::core {
namespace {

constexpr std::string_view kBase = "http://www.zelvan.com";

TEST(ClientId, FirstArgumentOrMinusOne) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "-1"},
        {{"abc", "def"}, "abc"},
        {{"42"}, "42"},
        {{""}, ""},
        {{"-1"}, "-1"},
        // Nothing reads arguments as options.
        {{"--help", "x"}, "--help"},
        {{"-platform", "offscreen"}, "-platform"},
    };
    for (const auto& [args, id] : cases) {
        SCOPED_TRACE(args.empty() ? std::string("no arguments") : args.front());
        EXPECT_EQ(clientId(args), id);
    }
}

TEST(DescriptorAddress, IdGoesRawExceptBytesAnAddressCannotCarry) {
    const std::pair<std::string, std::string> cases[] = {
        {"-1", "-1"},
        {"abc", "abc"},
        {"Ab-9_.~", "Ab-9_.~"},
        {"a&b=c", "a&b=c"},
        {"a/b?c", "a/b?c"},
        {"a b", "a%20b"},
        {"a#b", "a%23b"},
        {"\xC3\xA7", "%C3%A7"},
        {"\x01\x1F\x7F", "%01%1F%7F"},
        {"a\r\nHost: x", "a%0D%0AHost:%20x"},
        {"\t", "%09"},
        {"", ""},
    };
    for (const auto& [id, sent] : cases) {
        SCOPED_TRACE("id '" + id + "'");
        EXPECT_EQ(descriptorAddress(kBase, id),
                  "http://www.zelvan.com/zclient/menu.php?id=" + sent + "&version=2");
    }
    EXPECT_EQ(descriptorAddress("http://127.0.0.1:8765", "-1"),
              "http://127.0.0.1:8765/zclient/menu.php?id=-1&version=2");
}

TEST(FirstShow, FollowsWhatTheDescriptorDecided) {
    struct Case {
        const char* why;
        std::string descriptor;
        std::string startUrl;
        bool opens;
        std::optional<std::int32_t> width;
        std::optional<std::int32_t> height;
    };
    const Case cases[] = {
        {"an empty descriptor opens the blank page", "", "about:blank", true, {}, {}},
        {"the descriptor's start page and size",
         "Menu=A\nStartURL=http://z/\nAppWidth=700,AppHeight=500\n", "http://z/", true, 700, 500},
        {"StartURL twice opens the second",
         "StartURL=http://a/\nStartURL=http://b/",
         "http://b/",
         true,
         {},
         {}},
        {"a failing descriptor opens what it read before the failure",
         "StartURL=http://a/\nAppWidth=900\nMenuItem=X\nStartURL=http://b/\nAppHeight=600",
         "http://a/",
         true,
         900,
         {}},
        {"a script start page opens nothing",
         "StartURL=javascript:alert(1)",
         "javascript:alert(1)",
         false,
         {},
         {}},
        {"a local file start page opens nothing",
         "StartURL=file:///etc/passwd",
         "file:///etc/passwd",
         false,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto bar = RecordingTarget::withBuiltInMenu();
        const FirstShow show = firstShow(applyDescriptor(c.descriptor, bar, CaptionMatcher()));
        EXPECT_EQ(show.startUrl, c.startUrl);
        EXPECT_EQ(show.opensStartUrl, c.opens);
        EXPECT_EQ(show.outerWidth, c.width);
        EXPECT_EQ(show.outerHeight, c.height);
    }
}

TEST(FirstShow, AfterAFailedRequestTheWindowIsEmptyAtItsOwnSize) {
    const FirstShow show;
    EXPECT_EQ(show.startUrl, "about:blank");
    EXPECT_FALSE(show.opensStartUrl);
    EXPECT_FALSE(show.outerWidth);
    EXPECT_FALSE(show.outerHeight);
}

}  // namespace
}  // namespace zclient::core
