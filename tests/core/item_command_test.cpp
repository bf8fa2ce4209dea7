#include "zclient/core/item_command.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

}  // namespace
}  // namespace zclient::core
