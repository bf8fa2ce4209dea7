#include "zclient/core/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zclient/core/descriptor.h"
#include "zclient/core/recording_target.h"

namespace zclient::core {
namespace {

using Log = std::vector<std::string>;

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

// The main window as the start-up sequence sees it. Its descriptor step is the
// real one, applied to a recording menu bar.
class FakeHost final : public StartupHost {
public:
    bool openThrows = false;
    Log log;
    RecordingTarget bar = RecordingTarget::withBuiltInMenu();

    void updateGui(std::string_view descriptor) override {
        log.push_back("updateGui");
        const auto result = applyDescriptor(descriptor, bar, CaptionMatcher());
        if (bar.startUrl()) startUrl_ = *bar.startUrl();
        if (!result.ok()) log.push_back("Update GUI error.");
    }

    void setStartUrl(const std::string& url) override {
        log.push_back("setStartUrl " + url);
        startUrl_ = url;
    }
    std::string startUrl() const override { return startUrl_; }

    void openInMainBrowser(const std::string& url) override {
        log.push_back("open " + url);
        if (openThrows) throw std::runtime_error("no browser");
    }

    void showConnectionError() override { log.push_back("connection error"); }

private:
    std::string startUrl_;
};

FetchResult replyOf(const std::optional<std::string>& body) {
    FetchResult reply;
    reply.ok = body.has_value();
    reply.body = body.value_or("");
    return reply;
}

TEST(RunStartup, AppliesAndOpensInOrder) {
    struct Case {
        const char* why;
        std::optional<std::string> reply;  // nullopt: the request failed
        bool openThrows;
        Log log;
        std::string startUrl;
    };
    const Case cases[] = {
        {"the request fails",
         std::nullopt,
         false,
         {"setStartUrl about:blank", "connection error"},
         "about:blank"},
        {"an empty descriptor opens the blank page",
         "",
         false,
         {"setStartUrl about:blank", "updateGui", "open about:blank"},
         "about:blank"},
        {"the descriptor's start page",
         "Menu=A\nStartURL=http://z/\n",
         false,
         {"setStartUrl about:blank", "updateGui", "open http://z/"},
         "http://z/"},
        {"StartURL twice opens the second",
         "StartURL=http://a/\nStartURL=http://b/",
         false,
         {"setStartUrl about:blank", "updateGui", "open http://b/"},
         "http://b/"},
        {"a failing descriptor still opens what it set",
         "StartURL=http://a/\nMenuItem=X\nStartURL=http://b/",
         false,
         {"setStartUrl about:blank", "updateGui", "Update GUI error.", "open http://a/"},
         "http://a/"},
        {"a script start page opens nothing and is no error",
         "StartURL=javascript:alert(1)",
         false,
         {"setStartUrl about:blank", "updateGui"},
         "javascript:alert(1)"},
        {"a local file start page opens nothing",
         "StartURL=file:///etc/passwd",
         false,
         {"setStartUrl about:blank", "updateGui"},
         "file:///etc/passwd"},
        {"the browser fails after the descriptor was applied",
         "StartURL=http://z/",
         true,
         {"setStartUrl about:blank", "updateGui", "open http://z/", "connection error"},
         "http://z/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeHost host;
        host.openThrows = c.openThrows;
        runStartup(host, replyOf(c.reply));
        EXPECT_EQ(host.log, c.log);
        EXPECT_EQ(host.startUrl(), c.startUrl);
    }
}

TEST(RunStartup, ARequestFailureLeavesTheBarAlone) {
    FakeHost host;
    FetchResult reply = replyOf("Menu=A\nStartURL=http://z/\n");
    reply.ok = false;
    runStartup(host, reply);
    EXPECT_EQ(host.log, (Log{"setStartUrl about:blank", "connection error"}));
    EXPECT_TRUE(host.bar.log().empty());
    EXPECT_EQ(host.bar.menuCaptions(), (Log{"Zelvan"}));
}

}  // namespace
}  // namespace zclient::core
