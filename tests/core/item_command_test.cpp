#include "zclient/core/item_command.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "zclient/core/address.h"

namespace zclient::core {

void PrintTo(ItemAction action, std::ostream* os) {
    switch (action) {
        case ItemAction::None:
            *os << "None";
            return;
        case ItemAction::OpenInMain:
            *os << "OpenInMain";
            return;
        case ItemAction::OpenPopup:
            *os << "OpenPopup";
            return;
    }
    *os << "ItemAction(" << static_cast<int>(action) << ")";
}

namespace {

struct ItemCase {
    ItemFields item;
    ItemAction action;
};

void expectActions(const ItemCase* begin, const ItemCase* end) {
    for (const ItemCase* c = begin; c != end; ++c) {
        SCOPED_TRACE("target '" + c->item.target + "' address '" + c->item.actionUrl + "' size " +
                     std::to_string(c->item.popupWidth) + "x" +
                     std::to_string(c->item.popupHeight));
        EXPECT_EQ(decideItemAction(c->item), c->action);
    }
}

TEST(DecideItemAction, TargetChoosesTheWindow) {
    const std::string page = "http://www.zelvan.com/salon";
    const ItemCase cases[] = {
        {{page, "", 0, 0}, ItemAction::OpenInMain},
        {{page, "SELF", 0, 0}, ItemAction::OpenInMain},
        {{page, "BLANK", 640, 480}, ItemAction::OpenPopup},
        // Sizes of 0 and below are the window's business.
        {{page, "BLANK", 0, 0}, ItemAction::OpenPopup},
        {{page, "BLANK", -5, -1}, ItemAction::OpenPopup},
        // Targets compare byte for byte.
        {{page, "self", 0, 0}, ItemAction::None},
        {{page, "Blank", 0, 0}, ItemAction::None},
        {{page, "blank", 0, 0}, ItemAction::None},
        {{page, "BLANK\r", 0, 0}, ItemAction::None},
        {{page, "SELF\r", 0, 0}, ItemAction::None},
        {{page, " BLANK", 0, 0}, ItemAction::None},
        {{page, "\r", 0, 0}, ItemAction::None},
        {{page, "_blank", 0, 0}, ItemAction::None},
        {{page, "POPUP", 0, 0}, ItemAction::None},
    };
    expectActions(std::begin(cases), std::end(cases));
}

TEST(DecideItemAction, OnlyWebPagesAndTheBlankPageOpen) {
    const ItemCase cases[] = {
        {{"", "", 0, 0}, ItemAction::OpenInMain},
        {{"", "BLANK", 0, 0}, ItemAction::OpenPopup},
        {{"about:blank", "BLANK", 0, 0}, ItemAction::OpenPopup},
        {{"HTTP://x", "", 0, 0}, ItemAction::OpenInMain},
        {{"https://x", "BLANK", 1, 1}, ItemAction::OpenPopup},
        {{"javascript:alert(1)", "", 0, 0}, ItemAction::None},
        {{"javascript:alert(1)", "BLANK", 100, 100}, ItemAction::None},
        {{"file:///etc/passwd", "", 0, 0}, ItemAction::None},
        {{"chrome://settings", "BLANK", 0, 0}, ItemAction::None},
        {{"data:text/html,<script>x</script>", "", 0, 0}, ItemAction::None},
        // An unknown target stays inert whatever the address.
        {{"javascript:alert(1)", "other", 0, 0}, ItemAction::None},
    };
    expectActions(std::begin(cases), std::end(cases));
}

TEST(IsOpenableAddress, HttpHttpsAndTheBlankPage) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"about:blank", true},
        {"http://x", true},
        {"HTTP://x", true},
        {"https://x", true},
        {"HtTpS://www.zelvan.com/a?b=c", true},
        {"http://z/\r", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"vbscript:msgbox", false},
        {"file:///etc/passwd", false},
        {"FILE:///C:/", false},
        {"chrome://gpu", false},
        {"chrome-extension://x", false},
        {"devtools://devtools", false},
        {"view-source:http://x", false},
        {"data:text/html,x", false},
        {"blob:http://x/1", false},
        {"about:config", false},
        {"about:blank\r", false},
        {"ftp://x", false},
        {"http:x", false},
        {"http:/x", false},
        {"httpx://x", false},
        {" http://x", false},
        {"page?a", false},
        {"/zclient/page", false},
    };
    for (const auto& [address, openable] : cases) {
        SCOPED_TRACE("address '" + address + "'");
        EXPECT_EQ(isOpenableAddress(address), openable);
    }
}

// The game's own site may show notifications: the same scheme, host and port
// as the descriptor server or the start page, and nothing else.
TEST(IsSameSite, SchemeHostAndPortAsABrowserComparesThem) {
    const std::string game = "http://www.zelvan.com/zclient/menu.php?id=-1&version=2";
    const std::pair<std::string, bool> cases[] = {
        {"http://www.zelvan.com", true},
        {"http://www.zelvan.com/", true},
        {"HTTP://WWW.Zelvan.COM/salon.html", true},
        {"http://www.zelvan.com:80/x", true},
        {"http://user:pw@www.zelvan.com/x", true},
        // The host follows the last "@": the earlier ones are the user's.
        {"http://u@v@www.zelvan.com/", true},
        {"http://www.zelvan.com?x", true},
        {"http://www.zelvan.com#x", true},
        {"https://www.zelvan.com", false},
        {"http://www.zelvan.com:8080", false},
        {"http://zelvan.com", false},
        {"http://www.zelvan.com.evil.example", false},
        {"http://evil.example/www.zelvan.com", false},
        {"http://evil.example\\@www.zelvan.com", false},
        {"http://www.zelvan.com:", true},
        {"http://www.zelvan.com:0", false},
        {"http://www.zelvan.com:99999", false},
        {"http://www.zelvan.com:8x", false},
        {"http://", false},
        {"file://www.zelvan.com/", false},
        {"blob:http://www.zelvan.com/1", false},
        {"", false},
    };
    for (const auto& [origin, same] : cases) {
        SCOPED_TRACE("origin '" + origin + "'");
        EXPECT_EQ(isSameSite(origin, game), same);
        EXPECT_EQ(isSameSite(game, origin), same);
    }
    EXPECT_TRUE(isSameSite("https://a.example", "https://a.example:443/"));
    EXPECT_TRUE(isSameSite("http://[::1]:8765/x", "http://[::1]:8765"));
    EXPECT_TRUE(isSameSite("http://[::1]/", "http://[::1]:80/"));
    EXPECT_FALSE(isSameSite("http://[::1]:8765", "http://[::1]"));
    EXPECT_FALSE(isSameSite("http://[::1", "http://[::1"));
    // No one's site is anyone's, not even its own.
    EXPECT_FALSE(isSameSite("about:blank", "about:blank"));
}

}  // namespace
}  // namespace zclient::core
