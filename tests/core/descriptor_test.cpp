#include "zclient/core/descriptor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "zclient/core/recording_target.h"

namespace zclient::core {

// Lets failing expectations name the error.
void PrintTo(ApplyError error, std::ostream* os) {
    switch (error) {
        case ApplyError::None:
            *os << "None";
            return;
        case ApplyError::MissingValue:
            *os << "MissingValue";
            return;
        case ApplyError::NoCurrentMenu:
            *os << "NoCurrentMenu";
            return;
        case ApplyError::NoCurrentItem:
            *os << "NoCurrentItem";
            return;
        case ApplyError::BadInteger:
            *os << "BadInteger";
            return;
        case ApplyError::TargetFailed:
            *os << "TargetFailed";
            return;
    }
    *os << "ApplyError(" << static_cast<int>(error) << ")";
}

namespace {

using namespace std::string_literals;
using Log = std::vector<std::string>;

constexpr auto kOk = ApplyError::None;

struct DescriptorCase {
    const char* why;
    std::string data;
    ApplyError error;
    std::size_t line;
    Log log;
};

// The bar's calls, then what the run decided for the window.
Log runLog(const RecordingTarget& target, const ApplyResult& result) {
    Log log = target.log();
    if (result.startUrl) log.push_back("startUrl " + *result.startUrl);
    if (result.outerWidth) log.push_back("outerWidth " + std::to_string(*result.outerWidth));
    if (result.outerHeight) log.push_back("outerHeight " + std::to_string(*result.outerHeight));
    return log;
}

// Each descriptor runs against a fresh main window bar: "Zelvan" is menu 0.
void expectRuns(const std::vector<DescriptorCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto target = RecordingTarget::withBuiltInMenu();
        const ApplyResult result = applyDescriptor(c.data, target, CaptionMatcher());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(runLog(target, result), c.log);
        EXPECT_TRUE(target.misuses().empty());
    }
}

TEST(ApplyDescriptor, AppliesEveryKey) {
    expectRuns({
        {"a typical descriptor",
         "Menu=Oyunlar\n"
         "MenuItem=Salon,Action=http://z/salon,Target=BLANK,Width=640,Height=480\n"
         "StartURL=http://z/\n"
         "AppWidth=1024,AppHeight=768\n",
         kOk,
         0,
         {"appendMenu Oyunlar", "insertItem 1 Salon", "setActionUrl 0 http://z/salon",
          "setTarget 0 BLANK", "setPopupWidth 0 640", "setPopupHeight 0 480", "startUrl http://z/",
          "outerWidth 1024", "outerHeight 768"}},
        {"item keys on later lines",
         "Menu=A\nMenuItem=One\nTarget=SELF\n\nAction=http://z/",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 One", "setTarget 0 SELF", "setActionUrl 0 http://z/"}},
        {"each item key goes to the newest item",
         "Menu=A\nMenuItem=One\nMenuItem=Two\nWidth=5",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 One", "insertItem 1 Two", "setPopupWidth 1 5"}},
        {"StartURL twice: the last wins",
         "StartURL=http://a/\nStartURL=http://b/",
         kOk,
         0,
         {"startUrl http://b/"}},
        {"spaces belong to the values",
         "Menu= Oyun ,MenuItem=Bir iki",
         kOk,
         0,
         {"appendMenu  Oyun ", "insertItem 1 Bir iki"}},
        {"MenuItem=- is an ordinary entry",
         "Menu=A\nMenuItem=-",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 -"}},
        {"integers in every form",
         "AppWidth=$400,AppHeight= 800",
         kOk,
         0,
         {"outerWidth 1024", "outerHeight 800"}},
        {"the last size wins, signed and hexadecimal",
         "AppWidth=$400,AppHeight= 800\nAppWidth=-1,AppHeight=0x10",
         kOk,
         0,
         {"outerWidth -1", "outerHeight 16"}},
        {"sizes of 0 and below are passed on",
         "Menu=A,MenuItem=B,Width=0,Height=-$1",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 B", "setPopupWidth 0 0", "setPopupHeight 0 -1"}},
        {"NUL bytes are text",
         "Menu=A\0B\nStartURL=x\0y"s,
         kOk,
         0,
         {"appendMenu A\0B"s, "startUrl x\0y"s}},
    });
}

TEST(ApplyDescriptor, WalksWordPiecesOneByOne) {
    expectRuns({
        {"a value is cut at its first '='",
         "Menu=A\nMenuItem=One\nAction=page?a=1",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 One", "setActionUrl 0 page?a"}},
        {"the piece after a value is a key of its own",
         "Menu=A=MenuItem=B",
         kOk,
         0,
         {"appendMenu A", "insertItem 1 B"}},
        {"a value that is a key is used, then tested as a key",
         "Menu=MenuItem=X",
         kOk,
         0,
         {"appendMenu MenuItem", "insertItem 1 X"}},
        {"Menu=Menu fails after applying the first pair",
         "Menu=Menu",
         ApplyError::MissingValue,
         1,
         {"appendMenu Menu"}},
        {"runs of '=' are one separator", "StartURL==x", kOk, 0, {"startUrl x"}},
    });
}

TEST(ApplyDescriptor, IgnoresWhatIsNoKey) {
    expectRuns({
        {"empty", "", kOk, 0, {}},
        {"blank lines and lone separators", "\n\n,\n=\n,,=,\n\r\n", kOk, 0, {}},
        {"keys are case-sensitive", "menu=Games\nstartUrl=x\nMENUITEM=y\nappwidth=1", kOk, 0, {}},
        {"keys are whole pieces", "Menus=A\n Menu=A\nMenu =A\nMyMenu=A\nWidthX=1", kOk, 0, {}},
        {"unknown pieces and keys", "Foo=Bar,Baz\nversion=2", kOk, 0, {}},
    });
}

TEST(ApplyDescriptor, CarriageReturnsStayInTheText) {
    expectRuns({
        {"CR LF descriptor",
         "Menu=A\r\nMenuItem=One\r\nTarget=BLANK\r\nAction=http://z/\r\nStartURL=http://s/\r\n",
         kOk,
         0,
         {"appendMenu A\r", "insertItem 1 One\r", "setTarget 0 BLANK\r",
          "setActionUrl 0 http://z/\r", "startUrl http://s/\r"}},
        {"an integer at the end of a CR LF line",
         "Menu=A\r\nMenuItem=One\r\nWidth=500\r\n",
         ApplyError::BadInteger,
         3,
         {"appendMenu A\r", "insertItem 1 One\r"}},
        {"an integer before a comma is still good",
         "AppWidth=800,AppHeight=600\r\n",
         ApplyError::BadInteger,
         1,
         {"outerWidth 800"}},
        {"A\r is a menu of its own",
         "Menu=A\r\nMenu=A",
         kOk,
         0,
         {"appendMenu A\r", "appendMenu A"}},
    });
}

TEST(ApplyDescriptor, StopsAtTheFailingKeyAndKeepsWhatCameBefore) {
    expectRuns({
        {"MenuItem before any Menu", "MenuItem=X", ApplyError::NoCurrentMenu, 1, {}},
        {"Width before any MenuItem", "Width=500", ApplyError::NoCurrentItem, 1, {}},
        {"Target before any MenuItem",
         "Menu=A\nTarget=BLANK",
         ApplyError::NoCurrentItem,
         2,
         {"appendMenu A"}},
        {"Action= has no value", "Action=", ApplyError::MissingValue, 1, {}},
        {"a key without a value stops the line",
         "StartURL=a,Menu",
         ApplyError::MissingValue,
         1,
         {"startUrl a"}},
        {"AppWidth=abc", "AppWidth=abc", ApplyError::BadInteger, 1, {}},
        {"a trailing space", "AppWidth=800 ", ApplyError::BadInteger, 1, {}},
        {"a number too large", "AppHeight=2147483648", ApplyError::BadInteger, 1, {}},
        {"nothing after the failure is applied",
         "StartURL=http://a/\nMenu=A\nMenuItem=One,Width=abc,Height=5\nStartURL=http://b/",
         ApplyError::BadInteger,
         3,
         {"appendMenu A", "insertItem 1 One", "startUrl http://a/"}},
        {"the line counts blank lines", "\n\n\nMenuItem=X", ApplyError::NoCurrentMenu, 4, {}},
        {"CR LF lines count once",
         "StartURL=a\r\n\r\nAction=x\r\n",
         ApplyError::NoCurrentItem,
         3,
         {"startUrl a\r"}},
    });
}

TEST(ApplyDescriptor, FindsMenusByCaption) {
    expectRuns({
        {"Menu=&Games then Menu=games",
         "Menu=&Games\nMenu=games\nMenuItem=X",
         kOk,
         0,
         {"appendMenu &Games", "insertItem 1 X"}},
        {"Menu=Zelvan is the built-in menu",
         "Menu=Zelvan\nMenuItem=Salon",
         kOk,
         0,
         {"insertItem 0 Salon"}},
        {"the built-in menu in any case",
         "Menu=zEL&VAN\nMenuItem=Salon",
         kOk,
         0,
         {"insertItem 0 Salon"}},
        {"menus made earlier are found again",
         "Menu=A\nMenu=B\nMenu=a\nMenuItem=X",
         kOk,
         0,
         {"appendMenu A", "appendMenu B", "insertItem 1 X"}},
    });
}

TEST(ApplyDescriptor, BuildsMenusInDescriptorAndReverseItemOrder) {
    auto target = RecordingTarget::withBuiltInMenu();
    const auto result = applyDescriptor(
        "Menu=Zelvan\nMenuItem=One\nMenuItem=Two\n"
        "Menu=A\nMenuItem=Three\nMenuItem=Four\nMenu=B\nMenuItem=-\nMenu=a\nMenuItem=Five\n",
        target, CaptionMatcher());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(target.menuCaptions(), (Log{"Zelvan", "A", "B"}));
    // Items go above everything the menu already had, built-in entries included.
    EXPECT_EQ(target.entryCaptions(0), (Log{"Two", "One", "-", "Gizle!", "-", "Kapat"}));
    EXPECT_EQ(target.entryCaptions(1), (Log{"Five", "Four", "Three"}));
    EXPECT_EQ(target.entryCaptions(2), (Log{"-"}));
    EXPECT_FALSE(result.outerWidth);
    EXPECT_FALSE(result.outerHeight);
    EXPECT_FALSE(result.startUrl);
}

TEST(ApplyDescriptor, CurrentItemSurvivesAChangeOfMenu) {
    auto target = RecordingTarget::withBuiltInMenu();
    const auto result = applyDescriptor("Menu=A\nMenuItem=One\nMenu=B\nTarget=BLANK\nWidth=300",
                                        target, CaptionMatcher());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(target.entryCaptions(1), (Log{"One"}));
    EXPECT_TRUE(target.entryCaptions(2).empty());
    ASSERT_EQ(target.itemCount(), 1u);
    EXPECT_EQ(target.item(0).fields.target, "BLANK");
    EXPECT_EQ(target.item(0).fields.popupWidth, 300);
    EXPECT_EQ(target.item(0).fields.popupHeight, 0);
    EXPECT_EQ(target.item(0).fields.actionUrl, "");
}

TEST(ApplyDescriptor, FailureKeepsTheStateAppliedBeforeIt) {
    auto target = RecordingTarget::withBuiltInMenu();
    const auto result = applyDescriptor(
        "StartURL=http://a/\nAppWidth=900\nMenu=A\nMenuItem=One\nAction=http://one/\n"
        "Height=tall\nStartURL=http://b/\nAppWidth=1",
        target, CaptionMatcher());
    EXPECT_EQ(result.error, ApplyError::BadInteger);
    EXPECT_EQ(result.line, 6u);
    EXPECT_EQ(result.startUrl, "http://a/");
    EXPECT_EQ(result.outerWidth, 900);
    EXPECT_FALSE(result.outerHeight);
    EXPECT_EQ(target.entryCaptions(1), (Log{"One"}));
    EXPECT_EQ(target.item(0).fields.actionUrl, "http://one/");
}

TEST(ApplyDescriptor, ATargetThatThrowsEndsTheRun) {
    struct ThrowCase {
        const char* operation;
        std::size_t nth;
        std::size_t line;
        Log log;
    };
    const std::string data =
        "StartURL=http://a/\nMenu=A\nMenuItem=One\nMenuItem=Two\nAppWidth=5\nTarget=BLANK";
    const ThrowCase cases[] = {
        {"appendMenu", 1, 2, {"throw appendMenu", "startUrl http://a/"}},
        {"insertItem",
         2,
         4,
         {"appendMenu A", "insertItem 1 One", "throw insertItem", "startUrl http://a/"}},
        {"setTarget",
         1,
         6,
         {"appendMenu A", "insertItem 1 One", "insertItem 1 Two", "throw setTarget",
          "startUrl http://a/", "outerWidth 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        auto target = RecordingTarget::withBuiltInMenu();
        target.failOn(c.operation, c.nth);
        const auto result = applyDescriptor(data, target, CaptionMatcher());
        EXPECT_EQ(result.error, ApplyError::TargetFailed);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(runLog(target, result), c.log);
    }
}

TEST(ApplyDescriptor, EachRunStartsWithoutMenuOrItem) {
    auto target = RecordingTarget::withBuiltInMenu();
    ASSERT_TRUE(applyDescriptor("Menu=A\nMenuItem=One", target, CaptionMatcher()).ok());

    // The bar keeps menu A, but the second run has no current menu or item of its own.
    EXPECT_EQ(applyDescriptor("Target=BLANK", target, CaptionMatcher()).error,
              ApplyError::NoCurrentItem);
    EXPECT_EQ(applyDescriptor("MenuItem=Two", target, CaptionMatcher()).error,
              ApplyError::NoCurrentMenu);
    ASSERT_TRUE(applyDescriptor("Menu=a\nMenuItem=Two", target, CaptionMatcher()).ok());
    EXPECT_EQ(target.menuCaptions(), (Log{"Zelvan", "A"}));
    EXPECT_EQ(target.entryCaptions(1), (Log{"Two", "One"}));
}

TEST(ApplyDescriptor, MatchesTheFirstMenuInBarOrderAndAsksForCaptionsOnce) {
    RecordingTarget target({{"Oyun(&G)", {}}, {"&oyun", {}}, {"Yardim", {}}});
    const auto result = applyDescriptor("Menu=OYUN\nMenuItem=A\nMenu=yardim\nMenuItem=B\nMenu=C",
                                        target, CaptionMatcher(/*farEast=*/true));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(target.log(), (Log{"insertItem 0 A", "insertItem 2 B", "appendMenu C"}));
    EXPECT_EQ(target.captionQueries(), 1u);
}

}  // namespace
}  // namespace zclient::core
