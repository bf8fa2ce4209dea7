/*
 * Runs checkDescriptor over menu descriptors and compares its findings, exit status and printed
 * report with expected ones. Findings are first shortened to a line, column, severity and trap
 * name, which keeps the table of cases readable; two further tests compare the full wording of the
 * report. The table cases and the test of what gets built also apply the same bytes with
 * applyDescriptor to a fresh recording bar, so the check is held to the calls the client really
 * makes.
 */
#include "zclient/core/descriptor_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zclient/core/recording_target.h"

namespace zclient::core {
namespace {

using Lines = std::vector<std::string>;

// "line:column severity name", and " stop" on the finding where the client stops.
Lines described(const DescriptorCheck& check) {
    // Keeps the order of the findings, so a comparison with the expected list also tests their
    // order.
    Lines out;
    for (const Finding& f : check.findings) {
        std::string line = std::to_string(f.line) + ":" + std::to_string(f.column) +
                           (f.severity == Severity::Error ? " error " : " warning ") +
                           std::string(trapName(f.trap));
        // The stop is recognised by this phrase in the message, so rewording the message drops "
        // stop" from the results and fails the cases that expect it.
        if (f.text.find("the client stops here") != std::string::npos) line += " stop";
        out.push_back(line);
    }
    return out;
}

Lines linesOf(const std::string& text) {
    Lines out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct CheckCase {
    const char* why;
    // Raw bytes rather than decoded text: some rows hold carriage returns, Windows-1254 letters or
    // a mixture of encodings.
    std::string data;
    // Warnings alone give kCheckWarnings; one error is enough for kCheckFails, whatever else is
    // found.
    int exitStatus;
    // The complete list in order of line, then column. A finding too many fails the case just as a
    // missing one does.
    Lines findings;
};

TEST(CheckDescriptor, FindsEveryTrapWithItsLineAndColumn) {
    const CheckCase cases[] = {
        {"a clean descriptor",
         "StartURL=http://z/\nAppWidth=$400,AppHeight= 768\nMenu=A\n"
         "MenuItem=B,Action=https://z/b,Target=BLANK,Width=640,Height=480\nMenuItem=-\n"
         "MenuItem=C,Action=about:blank,Target=SELF\nMenu=Zelvan,MenuItem=D,Action=HTTP://z/d\n",
         kCheckClean,
         {}},
        {"blank lines, lone separators and runs of them",
         "\n\n,\n=\n,,=,\nStartURL==http://z/,,\n",
         kCheckClean,
         {}},
        {"CR LF line ends",
         "Menu=A\r\nMenuItem=B\r\nTarget=BLANK\r\nAction=http://z/\r\nWidth=500\r\n",
         kCheckFails,
         {"1:7 warning cr-line-end", "2:11 warning cr-line-end", "3:8 warning target",
          "3:13 warning cr-line-end", "4:17 warning cr-line-end", "5:7 error bad-integer stop",
          "5:10 warning cr-line-end"}},
        {"a CR on a last line without its line feed",
         "StartURL=http://z/\r",
         kCheckWarnings,
         {"1:19 warning cr-line-end"}},
        {"a value cut at '='",
         "Menu=A\nMenuItem=B,Action=http://z/page?a=1",
         kCheckWarnings,
         {"2:34 warning cut-value"}},
        {"a cut relative address, which is not opened either",
         "Menu=A\nMenuItem=B,Action=page?a=1",
         kCheckWarnings,
         {"2:19 warning address", "2:25 warning cut-value"}},
        {"a trailing '=' is dropped",
         "StartURL=http://z/?q=",
         kCheckWarnings,
         {"1:21 warning cut-value"}},
        {"a value that is a key", "Menu=MenuItem=X", kCheckWarnings, {"1:6 warning value-is-key"}},
        {"Menu=Menu",
         "Menu=Menu",
         kCheckFails,
         {"1:6 warning value-is-key", "1:6 error missing-value stop"}},
        {"keys in the wrong case or with spaces",
         "menu=Games\n Menu=A\nStartUrl =x\nMENUITEM\r\nMenus=A",
         kCheckWarnings,
         {"1:1 warning near-key", "2:1 warning near-key", "3:1 warning near-key",
          "4:1 warning near-key", "4:9 warning cr-line-end"}},
        {"values are captions, whatever their case", "Menu=menu,MenuItem=target", kCheckClean, {}},
        {"integers the client refuses, each of them",
         "AppWidth=500 \nAppHeight=2147483648\nAppWidth=abc\nAppWidth= 800,AppHeight=-$10",
         kCheckFails,
         {"1:10 error bad-integer stop", "2:11 error bad-integer", "3:10 error bad-integer"}},
        {"item keys before any MenuItem, reported once",
         "Menu=A\nWidth=500 \nTarget=BLANK\nMenuItem=B,Height=1",
         kCheckFails,
         {"2:1 error no-item stop", "2:7 error bad-integer"}},
        {"MenuItem before any Menu, reported once",
         "MenuItem=X\nMenuItem=Y\nMenu=A\n",
         kCheckFails,
         {"1:1 error no-menu stop"}},
        {"keys without a value, the empty one dropped",
         "Action=\nStartURL",
         kCheckFails,
         {"1:1 error missing-value stop", "2:1 error missing-value"}},
        {"targets other than SELF and BLANK",
         "Menu=A\nMenuItem=B,Action=http://z/,Target=blank\n"
         "MenuItem=C,Action=http://z/,Target=_blank",
         kCheckWarnings,
         {"2:36 warning target", "3:36 warning target"}},
        {"the last Target counts",
         "Menu=A\nMenuItem=B,Target=nowhere,Target=SELF",
         kCheckClean,
         {}},
        {"BLANK entries without a size above 0",
         "Menu=A\nMenuItem=B,Action=http://z/,Target=BLANK\n"
         "MenuItem=C,Target=BLANK,Width=0,Height=300",
         kCheckWarnings,
         {"2:36 warning popup-size", "3:19 warning popup-size"}},
        {"addresses the client does not open",
         "StartURL=file:///etc/passwd\nMenu=A\nMenuItem=B,Action=javascript:alert(1)",
         kCheckWarnings,
         {"1:10 warning address", "3:19 warning address"}},
        {"Windows-1254 text", "Menu=Oyun\xFD\xFE", kCheckClean, {}},
        {"UTF-8 columns count characters",
         "Menu=\xC5\x9E\x65ker,menu=x",
         kCheckWarnings,
         {"1:12 warning near-key"}},
        {"Windows-1254 columns count bytes",
         "Menu=\xDE\x65ker,menu=x",
         kCheckWarnings,
         {"1:12 warning near-key"}},
        {"UTF-8 mixed with other bytes",
         "Menu=\xC3\xA7\nMenuItem=\xFE",
         kCheckWarnings,
         {"2:10 warning encoding"}},
        {"a byte Windows-1254 leaves undefined",
         "Menu=A\x81",
         kCheckWarnings,
         {"1:7 warning encoding"}},
    };
    for (const auto& c : cases) {
        // The expectations below do not end the loop, so a failure needs the row's name to be
        // traceable.
        SCOPED_TRACE(c.why);
        const DescriptorCheck check = checkDescriptor(c.data, CaptionMatcher());
        EXPECT_EQ(described(check), c.findings);
        EXPECT_EQ(check.exitStatus(), c.exitStatus);

        // The check's verdict is the client's own run: the same calls, the same stop.
        auto client = RecordingTarget::withBuiltInMenu();
        const ApplyResult result = applyDescriptor(c.data, client, CaptionMatcher());
        EXPECT_EQ(check.bar.log(), client.log());
        // The line is 0 after a successful run, so this comparison also covers the descriptors
        // that apply cleanly.
        EXPECT_EQ(check.result.line, result.line);
        // A descriptor with warnings only is still applied to its end; the run fails only where
        // kCheckFails is expected.
        EXPECT_EQ(check.result.ok(), c.exitStatus != kCheckFails);
    }
}

TEST(CheckDescriptor, ReportsWhatTheClientBuilds) {
    // "Menu=zelvan" and the second "Menu=oyun" differ from existing captions only in case, so they
    // select those menus and the report lists two menus, not four. A new entry goes to the top of
    // its menu: Oyun receives Profil, the separator, Lobi and Kurallar, and shows them in reverse.
    // Yardim likewise lands above the built-in entries. The pop-up of 2 x 3 is tiny but draws no
    // warning, since both sizes are above 0.
    const std::string data =
        "StartURL=http://z/\nAppWidth=1100,AppHeight=760\nMenu=Oyun\n"
        "MenuItem=Profil,Action=http://z/p,Target=BLANK,Width=760,Height=560\nMenuItem=-\n"
        "MenuItem=Lobi,Action=http://z/l\nMenu=zelvan\nMenuItem=Yardim,Action=http://z/y,"
        "Target=SELF\nMenu=oyun,MenuItem=Kurallar,Action=http://z/k,Target=BLANK,Width=2,"
        "Height=3";
    auto client = RecordingTarget::withBuiltInMenu();
    // Asserted rather than expected, because comparing reports says little if the descriptor
    // itself was refused.
    ASSERT_TRUE(applyDescriptor(data, client, CaptionMatcher()).ok());
    const DescriptorCheck check = checkDescriptor(data, CaptionMatcher());
    EXPECT_EQ(check.bar.log(), client.log());
    EXPECT_EQ(check.exitStatus(), kCheckClean);

    // Menus in bar order, each with its entries as they appear, top first.
    EXPECT_EQ(
        linesOf(formatCheck(check, "menu.txt")),
        (Lines{
            "menu.txt: read as UTF-8; the players get:",
            "  start page \"http://z/\"",
            "  window 1100 x 760, frame included",
            "  menu \"Zelvan\"",
            "    \"Yardim\": address \"http://z/y\", target \"SELF\", pop-up 0 x 0: opens in the "
            "main window",
            "    \"-\": built in",
            "    \"Gizle!\": built in",
            "    \"-\": built in",
            "    \"Kapat\": built in",
            "  menu \"Oyun\"",
            "    \"Kurallar\": address \"http://z/k\", target \"BLANK\", pop-up 2 x 3: opens in a "
            "pop-up window",
            "    \"Lobi\": address \"http://z/l\", no target, pop-up 0 x 0: opens in the main "
            "window",
            "    \"-\": no address, no target, pop-up 0 x 0: a separator, never chosen",
            "    \"Profil\": address \"http://z/p\", target \"BLANK\", pop-up 760 x 560: opens in "
            "a "
            "pop-up window",
            "menu.txt: 0 errors, 0 warnings: the client applies it without \"Update GUI error.\"",
        }));
}

TEST(CheckDescriptor, PrintsOneFindingALineAndWhereTheClientStops) {
    const std::string data =
        "StartURL=http://z/\r\nMenu=A\r\nMenuItem=B,Target=BLANK\r\nWidth=5\r\n";
    const DescriptorCheck check = checkDescriptor(data, CaptionMatcher());
    EXPECT_EQ(linesOf(formatCheck(check, "crlf.txt")),
              (Lines{
                  "crlf.txt: read as UTF-8; the players get, up to where the client stops:",
                  "  start page \"http://z/\\r\"",
                  "  window of the client's own size",
                  "  menu \"Zelvan\"",
                  "    \"-\": built in",
                  "    \"Gizle!\": built in",
                  "    \"-\": built in",
                  "    \"Kapat\": built in",
                  "  menu \"A\\r\"",
                  "    \"B\": no address, target \"BLANK\\r\", pop-up 0 x 0: does nothing when "
                  "chosen",
                  "crlf.txt:1:19: warning: the line ends in a CR (a Windows line end): the client "
                  "keeps it as the last character of the line's last value [cr-line-end]",
                  "crlf.txt:2:7: warning: the line ends in a CR (a Windows line end): the client "
                  "keeps it as the last character of the line's last value [cr-line-end]",
                  "crlf.txt:3:19: warning: Target \"BLANK\\r\" is neither \"SELF\" nor \"BLANK\" "
                  "(it ends in a CR): the entry \"B\" does nothing when chosen [target]",
                  "crlf.txt:3:24: warning: the line ends in a CR (a Windows line end): the client "
                  "keeps it as the last character of the line's last value [cr-line-end]",
                  "crlf.txt:4:7: error: \"5\\r\" is no integer the client takes: it ends in a CR; "
                  "the client stops here with \"Update GUI error.\" [bad-integer]",
                  "crlf.txt:4:8: warning: the line ends in a CR (a Windows line end): the client "
                  "keeps it as the last character of the line's last value [cr-line-end]",
                  "crlf.txt:4: 1 error, 5 warnings: the client stops at line 4 with \"Update GUI "
                  "error.\"; nothing after it is applied",
              }));
}

}  // namespace
}  // namespace zclient::core
