// Applies arbitrary bytes as a menu descriptor and checks what must hold for
// every input: no crash or sanitizer report, a failure that names a real line,
// only well-formed calls on the menu bar, and a run that stops where it says.
// The operator's check of the same bytes must see the same run, fail exactly
// when it fails, first at its line, and print each finding on a line of its own.

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "zclient/core/code_page.h"
#include "zclient/core/descriptor.h"
#include "zclient/core/descriptor_check.h"
#include "zclient/core/recording_target.h"
#include "zclient/core/split.h"

namespace {

using zclient::core::ApplyError;
using zclient::core::ApplyResult;
using zclient::core::CaptionMatcher;
using zclient::core::DescriptorCheck;
using zclient::core::Finding;
using zclient::core::RecordingTarget;
using zclient::core::Severity;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void checkSplit(std::string_view text, char sep) {
    std::string joined;
    const char* last = text.data();
    for (std::string_view piece : zclient::core::splitPieces(text, sep)) {
        check(!piece.empty(), "an empty piece");
        check(piece.find(sep) == std::string_view::npos, "a piece holds its separator");
        check(piece.data() >= last && piece.data() + piece.size() <= text.data() + text.size(),
              "pieces out of order or outside the text");
        last = piece.data() + piece.size();
        joined += piece;
    }
    std::string expected;
    for (char c : text) {
        if (c != sep) expected += c;
    }
    check(joined == expected, "pieces lose or add text");
}

bool startsWith(const std::vector<std::string>& log, const std::vector<std::string>& prefix) {
    if (prefix.size() > log.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (log[i] != prefix[i]) return false;
    }
    return true;
}

// The window's size and start page that two runs read.
bool sameWindow(const ApplyResult& a, const ApplyResult& b) {
    return a.outerWidth == b.outerWidth && a.outerHeight == b.outerHeight &&
           a.startUrl == b.startUrl;
}

ApplyResult applyChecked(std::string_view text, const CaptionMatcher& matcher,
                         RecordingTarget& target) {
    const ApplyResult result = applyDescriptor(text, target, matcher);
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';

    check(result.ok() == (result.line == 0), "success and line disagree");
    check(result.line <= lines, "failure beyond the last line");
    check(result.error != ApplyError::TargetFailed, "the recording target never throws");
    check(target.misuses().empty(), "a call named a menu or item never handed out");
    check(target.captionQueries() == 1, "the bar's captions asked for more than once");
    check(target.menus().front().caption == "Zelvan", "the built-in menu moved");
    check(target.entryCaptions(0).size() >= 4, "built-in entries lost");

    // A menu is made only when no menu on the bar matches its caption.
    std::set<std::u32string> keys;
    for (const auto& menu : target.menus()) {
        check(keys.insert(matcher.key(menu.caption)).second, "two menus match one caption");
    }
    return result;
}

void checkTheCheck(std::string_view text, const CaptionMatcher& matcher,
                   const RecordingTarget& target, const ApplyResult& result) {
    const DescriptorCheck checked = zclient::core::checkDescriptor(text, matcher);
    check(checked.bar.log() == target.log() && sameWindow(checked.result, result),
          "the check's run differs from the client's");
    check((checked.exitStatus() == zclient::core::kCheckFails) == !result.ok(),
          "the check fails other than the client");
    const auto firstError =
        std::find_if(checked.findings.begin(), checked.findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
    if (!result.ok()) {
        check(firstError != checked.findings.end() && firstError->line == result.line &&
                  firstError->text.find("the client stops here") != std::string::npos,
              "the check's first error is not where the client stops");
    }
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    for (const Finding& f : checked.findings) {
        check(f.line >= 1 && f.line <= lines && f.column >= 1, "a finding beyond the text");
        check(f.text.find_first_of("\r\n") == std::string::npos, "a finding over two lines");
    }
    zclient::core::formatCheck(checked, "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Decode captions as most players' systems do; the C locale is the fallback.
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (char sep : {'\n', ',', '='}) checkSplit(text, sep);

    // The code page is decided once for the whole descriptor: its decoded
    // text (valid UTF-8, so read as it is) must do exactly what its bytes do.
    const std::string decoded = zclient::core::descriptorText(text);
    check(zclient::core::isValidUtf8(decoded), "decoding gives no UTF-8");

    for (bool farEast : {false, true}) {
        const CaptionMatcher matcher(farEast);
        auto target = RecordingTarget::withBuiltInMenu();
        const ApplyResult result = applyChecked(text, matcher, target);
        checkTheCheck(text, matcher, target, result);
        auto same = RecordingTarget::withBuiltInMenu();
        const ApplyResult sameResult = applyChecked(decoded, matcher, same);
        check(same.log() == target.log() && sameResult.line == result.line &&
                  sameWindow(sameResult, result),
              "the decoded text does other than its bytes");

        if (!result.ok()) {
            // The lines before the failing one apply cleanly and do exactly
            // what the failing run did before it stopped.
            const std::string_view whole = decoded;
            std::size_t end = 0;
            for (std::size_t line = 1; line < result.line; ++line) {
                end = whole.find('\n', end) + 1;
            }
            const std::string_view before = whole.substr(0, end == 0 ? 0 : end - 1);
            auto prefix = RecordingTarget::withBuiltInMenu();
            check(applyChecked(before, matcher, prefix).ok(), "lines before a failure fail");
            check(startsWith(target.log(), prefix.log()),
                  "the failing run differs from its clean lines");
        }
    }
    return 0;
}
