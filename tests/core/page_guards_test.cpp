#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "zclient/core/downloads.h"
#include "zclient/core/script_dialogs.h"
#include "zclient/core/window_allowance.h"

namespace zclient::core {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Clock::time_point t0 = Clock::time_point{} + 1h;

TEST(WindowAllowance, AFloodGetsTheAllowanceAndNoMore) {
    WindowAllowance allowance;
    int opened = 0;
    for (int i = 0; i < 30; ++i) opened += allowance.allow(t0, false) ? 1 : 0;
    EXPECT_EQ(opened, WindowAllowance::kWindows);
    EXPECT_FALSE(allowance.left(t0 + 9999ms));
    EXPECT_TRUE(allowance.left(t0 + 10s));
}

TEST(WindowAllowance, ThePlayersWindowsAreNeitherLimitedNorCounted) {
    WindowAllowance allowance;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(allowance.allow(t0, false));
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(allowance.allow(t0 + 1s, true));
    EXPECT_FALSE(allowance.allow(t0 + 2s, false));

    WindowAllowance fresh;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(fresh.allow(t0, true));
    EXPECT_TRUE(fresh.allow(t0, false));
    EXPECT_TRUE(fresh.left(t0));
}

// The period slides: what counts is how many windows the last ten seconds saw.
TEST(WindowAllowance, OpeningsOverTime) {
    struct Case {
        const char* what;
        std::vector<Clock::duration> at;
        std::vector<bool> allowed;
    };
    const Case cases[] = {
        {"one now and then", {0s, 6s, 12s, 18s, 24s}, {true, true, true, true, true}},
        {"a third within the period", {0s, 4s, 8s}, {true, true, false}},
        {"room back as the oldest leaves",
         {0s, 4s, 9s, 10s, 13s, 14s},
         {true, true, false, true, false, true}},
        {"refusals do not count",
         {0s, 0s, 1s, 2s, 3s, 10s, 10s, 10s},
         {true, true, false, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowAllowance allowance;
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_EQ(allowance.allow(t0 + c.at[i], false), c.allowed[i]) << "opening " << i;
        }
    }
}

TEST(WindowAllowance, NextAtIsWhenTheOldestCountedWindowLeaves) {
    WindowAllowance allowance;
    EXPECT_EQ(allowance.nextAt(t0), std::nullopt);
    ASSERT_TRUE(allowance.allow(t0, false));
    EXPECT_EQ(allowance.nextAt(t0), std::nullopt);
    ASSERT_TRUE(allowance.allow(t0 + 3s, false));
    EXPECT_EQ(allowance.nextAt(t0 + 4s), t0 + 10s);
    EXPECT_EQ(allowance.nextAt(t0 + 10s), std::nullopt);
    EXPECT_EQ(allowance.nextAt(t0 + 11s), std::nullopt);
    EXPECT_TRUE(allowance.allow(t0 + 11s, false));
    EXPECT_EQ(allowance.nextAt(t0 + 11s), t0 + 13s);
}

TEST(ScriptDialogPolicy, TheSecondBoxOfARunOffersTheStopAndTakenItStopsAll) {
    ScriptDialogPolicy policy;
    using Box = ScriptDialogPolicy::Box;
    EXPECT_EQ(policy.next(t0), Box::Plain);
    policy.closed(t0 + 20s, false);  // read for a while: the next one is still part of a run
    EXPECT_EQ(policy.next(t0 + 20s + 100ms), Box::WithStopChoice);
    policy.closed(t0 + 21s, false);
    EXPECT_EQ(policy.next(t0 + 21s + 10ms), Box::WithStopChoice);
    policy.closed(t0 + 22s, true);
    EXPECT_TRUE(policy.stopped());
    EXPECT_EQ(policy.next(t0 + 22s), Box::Stopped);
    EXPECT_EQ(policy.next(t0 + 1h), Box::Stopped);

    policy.pageLoaded();
    EXPECT_FALSE(policy.stopped());
    EXPECT_EQ(policy.next(t0 + 1h), Box::Plain);
}

TEST(ScriptDialogPolicy, BoxesFarApartStayPlain) {
    ScriptDialogPolicy policy;
    using Box = ScriptDialogPolicy::Box;
    for (int i = 0; i < 5; ++i) {
        const auto at = t0 + i * 10s;
        EXPECT_EQ(policy.next(at), Box::Plain);
        policy.closed(at + 1s, false);
    }
    EXPECT_EQ(policy.next(t0 + 41s + ScriptDialogPolicy::kRunGap), Box::Plain);
    EXPECT_EQ(policy.next(t0 + 41s + ScriptDialogPolicy::kRunGap - 1ms), Box::WithStopChoice);
    // A new document forgets the run as well.
    policy.pageLoaded();
    EXPECT_EQ(policy.next(t0 + 41s), Box::Plain);
}

TEST(DialogCaption, TheClientAndTheHost) {
    EXPECT_EQ(dialogCaption("www.zelvan.com"), "Zelvan Okey - www.zelvan.com");
    EXPECT_EQ(dialogCaption("127.0.0.1"), "Zelvan Okey - 127.0.0.1");
    EXPECT_EQ(dialogCaption(""), "Zelvan Okey");
}

TEST(DownloadRefusedText, NamesTheFileOnOneLine) {
    EXPECT_EQ(downloadRefusedText("kurallar.zip"), "Indirme yapilmaz: kurallar.zip");
    EXPECT_EQ(downloadRefusedText(""), "Indirme yapilmaz: ");
    EXPECT_EQ(downloadRefusedText("a\nb\rc\td.zip"), "Indirme yapilmaz: a b c d.zip");
    // Letters beyond ASCII are bytes above 0x7F: they stay as they are.
    EXPECT_EQ(downloadRefusedText("s\xC4\xB1ra.zip"), "Indirme yapilmaz: s\xC4\xB1ra.zip");
}

}  // namespace
}  // namespace zclient::core
