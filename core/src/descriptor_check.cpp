#include "zclient/core/descriptor_check.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ascii.h"
#include "descriptor_walk.h"
#include "zclient/core/access_keys.h"
#include "zclient/core/address.h"
#include "zclient/core/code_page.h"
#include "zclient/core/int_conv.h"
#include "zclient/core/item_command.h"
#include "zclient/core/startup.h"
#include "zclient/core/texts.h"

namespace zclient::core {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The descriptor's text in double quotes, on one line and safe for a
// terminal: control characters, C1 ones included, are escaped.
std::string inQuotes(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8CharAt(text, i);
        const std::size_t length = c.length == 0 ? 1 : c.length;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += text[i];
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F || c.length == 0) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (c.code >= 0x80 && c.code < 0xA0) {
            out += "\\u00";
            out += kHex[c.code >> 4];
            out += kHex[c.code & 0xF];
        } else {
            out += text.substr(i, length);
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string byteName(unsigned char byte) {
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Columns count characters, as an editor shows them: the text is UTF-8 by now.
std::size_t columnAt(std::string_view line, std::size_t offset) {
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

struct Place {
    std::size_t line = 0;
    std::size_t column = 0;
};

bool allOf(std::string_view text, const char* digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// Why textToInt refuses a value, in the words an operator needs to mend it.
std::string integerTrouble(std::string_view value) {
    if (value.back() == '\r') return "it ends in a CR";
    if (value.back() == ' ') return "it ends in a space (spaces may only lead)";
    std::string_view digits = value.substr(std::min(value.find_first_not_of(' '), value.size()));
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (allOf(digits, "0123456789")) return "it is beyond the signed 32-bit range";
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
        if (digits.substr(0, prefix.size()) == prefix &&
            allOf(digits.substr(prefix.size()), "0123456789abcdefABCDEF"))
            return "it has more than eight significant hexadecimal digits";
    }
    return "the client takes decimal digits, or hexadecimal ones after \"$\" or \"0x\", with an "
           "optional sign";
}

// What a "MenuItem" made and where each of its fields was last given.
struct ItemMarks {
    std::string caption;
    std::optional<Place> target;
    std::string targetValue;
    std::optional<Place> action;
    std::string actionValue;
    bool widthGiven = false;
    bool heightGiven = false;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
};

// Walks the text as the client does and notes every slip. Its state is what
// the client's run needs to fail or not: whether a menu and an item exist.
// After a failure it goes on as if it had been mended, so that one fault is
// reported once and the faults after it are reported too.
class Lint {
public:
    explicit Lint(std::vector<Finding>& findings) : findings_(findings) {}

    void visit(const CommaPiece& comma) {
        comma_ = &comma;
        if (comma.line != lastLine_) {
            lastLine_ = comma.line;
            if (comma.text.back() == '\r') {
                add(comma.text.substr(comma.text.size() - 1), Severity::Warning,
                    Trap::CarriageReturn,
                    "the line ends in a CR (a Windows line end): the client keeps it as the last "
                    "character of the line's last value");
            }
        }
        const auto& words = comma.words;
        bool isValue = false;  // words[k] is the value of the key before it
        for (std::size_t k = 0; k < words.size(); ++k) {
            const bool valueHere = std::exchange(isValue, false);
            const auto key = keyOf(words[k]);
            if (!key) {
                if (!valueHere) nearKey(words[k]);
                continue;
            }
            if (k + 1 == words.size()) {
                add(words[k], Severity::Error, Trap::MissingValue,
                    inQuotes(words[k]) + " has no value after it");
                continue;
            }
            const std::string_view value = words[k + 1];
            isValue = true;
            if (keyOf(value)) {
                add(value, Severity::Warning, Trap::ValueIsKey,
                    "the value " + inQuotes(value) +
                        " is itself a key: the client takes it as the value, then reads it "
                        "again as a key");
            } else {
                cutValue(value);
            }
            apply(*key, words[k], value);
        }
    }

    void finish() {
        for (const ItemMarks& item : items_) finishItem(item);
        if (start_ && !isOpenableAddress(startValue_)) {
            add(*start_, Severity::Warning, Trap::UnopenableAddress,
                "the client does not open " + inQuotes(startValue_) +
                    " (only http://, https:// and about:blank): the browser stays empty at start");
        }
    }

private:
    Place placeOf(std::string_view at) const {
        const auto offset = static_cast<std::size_t>(at.data() - comma_->text.data());
        return {comma_->line, columnAt(comma_->text, offset)};
    }

    void add(Place at, Severity severity, Trap trap, std::string text) {
        findings_.push_back(Finding{at.line, at.column, severity, trap, std::move(text)});
    }
    void add(std::string_view at, Severity severity, Trap trap, std::string text) {
        add(placeOf(at), severity, trap, std::move(text));
    }

    // A piece that would be a key but for its case or the spaces (or a CR)
    // around it: the client ignores it.
    void nearKey(std::string_view piece) {
        const auto first = piece.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) return;
        const std::string_view bare =
            piece.substr(first, piece.find_last_not_of(" \t\r") + 1 - first);
        for (const auto& [name, key] : kKeys) {
            if (!equalsNoCase(bare, name)) continue;
            std::string why;
            if (bare != name) why = "keys are case-sensitive";
            if (bare.size() != piece.size()) {
                if (!why.empty()) why += ", and ";
                why += "spaces and CRs belong to the piece";
            }
            add(piece, Severity::Warning, Trap::NearKey,
                inQuotes(piece) + " is no key (" + why + ": " + inQuotes(name) +
                    "): the client ignores it");
            return;
        }
    }

    // A value with more of its comma-piece after it was cut at an "=".
    void cutValue(std::string_view value) {
        const char* end = value.data() + value.size();
        const char* pieceEnd = comma_->piece.data() + comma_->piece.size();
        if (end == pieceEnd) return;
        const std::string_view rest(end, static_cast<std::size_t>(pieceEnd - end));
        const bool onlySeparators = rest.find_first_not_of('=') == std::string_view::npos;
        add(rest, Severity::Warning, Trap::CutValue,
            "the value is cut at \"=\": the client takes " + inQuotes(value) +
                (onlySeparators
                     ? " and drops the \"=\" after it"
                     : " and reads " + inQuotes(rest) + " after it as pieces of their own"));
    }

    std::optional<std::int32_t> integer(std::string_view value) {
        auto number = textToInt(value);
        if (!number) {
            add(value, Severity::Error, Trap::BadInteger,
                inQuotes(value) + " is no integer the client takes: " + integerTrouble(value));
        }
        return number;
    }

    ItemMarks* currentItem(std::string_view keyPiece) {
        if (!items_.empty()) return &items_.back();
        if (!reportedNoItem_) {
            add(keyPiece, Severity::Error, Trap::NoCurrentItem,
                inQuotes(keyPiece) + " before any \"MenuItem\": there is no entry to set it on");
            reportedNoItem_ = true;
        }
        return nullptr;
    }

    void apply(Key key, std::string_view keyPiece, std::string_view value) {
        switch (key) {
            case Key::StartUrl:
                start_ = placeOf(value);
                startValue_ = std::string(value);
                break;
            case Key::Menu:
                hasMenu_ = true;
                break;
            case Key::MenuItem:
                if (!hasMenu_) {
                    add(keyPiece, Severity::Error, Trap::NoCurrentMenu,
                        "\"MenuItem\" before any \"Menu\": the entry has no menu to go to");
                    hasMenu_ = true;
                }
                items_.emplace_back();
                items_.back().caption = std::string(value);
                break;
            case Key::Action:
                if (ItemMarks* item = currentItem(keyPiece)) {
                    item->action = placeOf(value);
                    item->actionValue = std::string(value);
                }
                break;
            case Key::Target:
                if (ItemMarks* item = currentItem(keyPiece)) {
                    item->target = placeOf(value);
                    item->targetValue = std::string(value);
                }
                break;
            case Key::Width:
            case Key::Height: {
                ItemMarks* item = currentItem(keyPiece);
                const auto number = integer(value);
                if (!item) break;
                (key == Key::Width ? item->widthGiven : item->heightGiven) = true;
                (key == Key::Width ? item->width : item->height) = number;
                break;
            }
            case Key::AppWidth:
            case Key::AppHeight:
                integer(value);
                break;
        }
    }

    void finishItem(const ItemMarks& item) {
        const std::string entry = "entry " + inQuotes(item.caption);
        if (item.target) {
            const std::string& target = item.targetValue;
            // The item command's own rule, given an address it opens.
            if (decideItemAction({"", target, 0, 0}) == ItemAction::None) {
                std::string why;
                if (target.back() == '\r') {
                    why = " (it ends in a CR)";
                } else if (equalsNoCase(target, kTargetBlank) ||
                           equalsNoCase(target, kTargetSelf)) {
                    why = " (targets are case-sensitive)";
                }
                add(*item.target, Severity::Warning, Trap::UnknownTarget,
                    "Target " + inQuotes(target) + " is neither \"SELF\" nor \"BLANK\"" + why +
                        ": the " + entry + " does nothing when chosen");
            } else if (target == kTargetBlank) {
                popupSize(item, entry);
            }
        }
        if (item.action && !isOpenableAddress(item.actionValue)) {
            add(*item.action, Severity::Warning, Trap::UnopenableAddress,
                "the client does not open " + inQuotes(item.actionValue) +
                    " (only http://, https:// and about:blank): the " + entry +
                    " does nothing when chosen");
        }
    }

    void popupSize(const ItemMarks& item, const std::string& entry) {
        std::string missing;
        const auto note = [&missing](const char* name, bool given,
                                     const std::optional<std::int32_t>& size) {
            std::string part;
            if (!given) {
                part = std::string("no ") + name;
            } else if (size && *size <= 0) {
                part = std::string(name) + " " + std::to_string(*size);
            } else {
                return;
            }
            missing += missing.empty() ? part : " and " + part;
        };
        note("Width", item.widthGiven, item.width);
        note("Height", item.heightGiven, item.height);
        if (missing.empty()) return;
        add(*item.target, Severity::Warning, Trap::PopupWithoutSize,
            "the \"BLANK\" " + entry + " has " + missing +
                ": its pop-up opens at the smallest size the desktop allows");
    }

    std::vector<Finding>& findings_;
    const CommaPiece* comma_ = nullptr;
    std::size_t lastLine_ = 0;
    bool hasMenu_ = false;
    bool reportedNoItem_ = false;
    std::vector<ItemMarks> items_;
    std::optional<Place> start_;
    std::string startValue_;
};

// Text that is not UTF-8 throughout is read byte by byte as Windows-1254, one
// character a byte: mixed with UTF-8, or with bytes the code page leaves
// undefined, it is neither.
void checkEncoding(std::string_view bytes, std::vector<Finding>& findings) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t utf8Until = 0;   // the end of a UTF-8 sequence being passed
    std::optional<Place> other;  // the first byte that is not UTF-8
    unsigned char otherByte = 0;
    std::optional<Place> utf8;  // the first UTF-8 sequence of two bytes or more
    std::string_view utf8Text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (byte < 0x80) continue;
        const Place at{line, i - lineStart + 1};
        if (i >= utf8Until) {
            const Utf8Char c = utf8CharAt(bytes, i);
            if (c.length > 1) {
                if (!utf8) {
                    utf8 = at;
                    utf8Text = bytes.substr(i, c.length);
                }
                utf8Until = i + c.length;
            } else if (!other) {
                other = at;
                otherByte = byte;
            }
        }
        const std::string decoded = descriptorText(bytes.substr(i, 1));
        if (utf8CharAt(decoded, 0).code < 0xA0) {
            findings.push_back({at.line, at.column, Severity::Warning, Trap::Encoding,
                                "byte " + byteName(byte) +
                                    " is no character of Windows-1254, and the descriptor is not "
                                    "UTF-8: the client shows a control character"});
        }
    }
    if (!other || !utf8) return;
    std::string shown;
    for (std::size_t i = 0; i < utf8Text.size(); ++i)
        shown += descriptorText(utf8Text.substr(i, 1));
    findings.push_back(
        {other->line, other->column, Severity::Warning, Trap::Encoding,
         "byte " + byteName(otherByte) +
             " is not UTF-8, though the descriptor is UTF-8 elsewhere (" + inQuotes(utf8Text) +
             " at " + std::to_string(utf8->line) + ":" + std::to_string(utf8->column) +
             "): the client reads all of it as Windows-1254, so that shows as " + inQuotes(shown)});
}

Trap trapOf(ApplyError error) {
    switch (error) {
        case ApplyError::MissingValue:
            return Trap::MissingValue;
        case ApplyError::NoCurrentMenu:
            return Trap::NoCurrentMenu;
        case ApplyError::NoCurrentItem:
            return Trap::NoCurrentItem;
        case ApplyError::BadInteger:
            return Trap::BadInteger;
        case ApplyError::None:
        case ApplyError::TargetFailed:
            break;
    }
    return Trap::ApplyFailed;
}

// Marks where the client's own run stopped: the first error found, which is
// the same key; a failure of another kind stands on its line alone.
void markStop(const ApplyResult& result, std::vector<Finding>& findings) {
    if (result.ok()) return;
    const std::string stops = "the client stops here with " + inQuotes(kUpdateGuiErrorText);
    const auto first = std::find_if(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.severity == Severity::Error; });
    if (first != findings.end() && first->line == result.line &&
        first->trap == trapOf(result.error)) {
        first->text += "; " + stops;
        return;
    }
    findings.insert(findings.begin(), Finding{result.line, 1, Severity::Error, trapOf(result.error),
                                              "applying failed: " + stops});
}

std::string plural(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string sizeText(const std::optional<std::int32_t>& size) {
    return size ? std::to_string(*size) : "the client's own";
}

void formatEntry(std::string& out, const RecordingTarget::Entry& entry) {
    out += "    " + inQuotes(entry.caption) + ": ";
    if (entry.present) {
        out += "built in\n";
        return;
    }
    const ItemFields& f = entry.fields;
    out += f.actionUrl.empty() ? "no address" : "address " + inQuotes(f.actionUrl);
    out += f.target.empty() ? ", no target" : ", target " + inQuotes(f.target);
    out +=
        ", pop-up " + std::to_string(f.popupWidth) + " x " + std::to_string(f.popupHeight) + ": ";
    if (entry.caption == kSeparatorCaption) {
        out += "a separator, never chosen\n";
        return;
    }
    switch (decideItemAction(f)) {
        case ItemAction::OpenInMain:
            out += "opens in the main window\n";
            break;
        case ItemAction::OpenPopup:
            out += "opens in a pop-up window\n";
            break;
        case ItemAction::None:
            out += "does nothing when chosen\n";
            break;
    }
}

}  // namespace

std::string_view trapName(Trap trap) {
    switch (trap) {
        case Trap::CarriageReturn:
            return "cr-line-end";
        case Trap::CutValue:
            return "cut-value";
        case Trap::ValueIsKey:
            return "value-is-key";
        case Trap::NearKey:
            return "near-key";
        case Trap::BadInteger:
            return "bad-integer";
        case Trap::MissingValue:
            return "missing-value";
        case Trap::NoCurrentMenu:
            return "no-menu";
        case Trap::NoCurrentItem:
            return "no-item";
        case Trap::UnknownTarget:
            return "target";
        case Trap::PopupWithoutSize:
            return "popup-size";
        case Trap::UnopenableAddress:
            return "address";
        case Trap::Encoding:
            return "encoding";
        case Trap::ApplyFailed:
            return "apply-failed";
    }
    return "unknown";
}

int DescriptorCheck::exitStatus() const {
    if (!result.ok()) return kCheckFails;
    const bool errors = std::any_of(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.severity == Severity::Error; });
    if (errors) return kCheckFails;
    return findings.empty() ? kCheckClean : kCheckWarnings;
}

DescriptorCheck checkDescriptor(std::string_view bytes, const CaptionMatcher& matcher) {
    DescriptorCheck check;
    check.result = applyDescriptor(bytes, check.bar, matcher);
    check.utf8 = isValidUtf8(bytes);

    std::vector<Finding> findings;
    if (!check.utf8) checkEncoding(bytes, findings);
    // The walk sees what the client's run saw: the same decoded text.
    const std::string text = descriptorText(bytes);
    Lint lint(findings);
    walkDescriptor(text, [&lint](const CommaPiece& comma) { lint.visit(comma); });
    lint.finish();
    markStop(check.result, findings);
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    check.findings = std::move(findings);
    return check;
}

std::string formatCheck(const DescriptorCheck& check, std::string_view name) {
    const std::string prefix(name);
    std::string out = prefix + ": read as " + (check.utf8 ? "UTF-8" : "Windows-1254") +
                      (check.result.ok() ? "; the players get:\n"
                                         : "; the players get, up to where the client stops:\n");
    const ApplyResult& window = check.result;
    if (!window.startUrl) {
        out += "  start page " + std::string(kBlankPage) + " (none given)\n";
    } else if (!isOpenableAddress(*window.startUrl)) {
        out += "  start page " + inQuotes(*window.startUrl) +
               ": not opened, the browser stays empty\n";
    } else {
        out += "  start page " + inQuotes(*window.startUrl) + "\n";
    }
    if (window.outerWidth && window.outerHeight) {
        out += "  window " + std::to_string(*window.outerWidth) + " x " +
               std::to_string(*window.outerHeight) + ", frame included\n";
    } else if (window.outerWidth || window.outerHeight) {
        out += "  window width " + sizeText(window.outerWidth) + ", height " +
               sizeText(window.outerHeight) + ", frame included\n";
    } else {
        out += "  window of the client's own size\n";
    }
    for (const auto& menu : check.bar.menus()) {
        out += "  menu " + inQuotes(menu.caption) + "\n";
        for (std::size_t e : menu.entries) formatEntry(out, check.bar.entries()[e]);
    }

    std::size_t errors = 0;
    for (const Finding& f : check.findings) {
        const bool error = f.severity == Severity::Error;
        errors += error ? 1 : 0;
        out += prefix + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
               (error ? "error: " : "warning: ") + f.text + " [" + std::string(trapName(f.trap)) +
               "]\n";
    }
    const std::string counts =
        plural(errors, "error") + ", " + plural(check.findings.size() - errors, "warning");
    const std::string client = inQuotes(kUpdateGuiErrorText);
    if (check.result.ok()) {
        out += prefix + ": " + counts + ": the client applies it without " + client + "\n";
    } else {
        out += prefix + ":" + std::to_string(check.result.line) + ": " + counts +
               ": the client stops at line " + std::to_string(check.result.line) + " with " +
               client + "; nothing after it is applied\n";
    }
    return out;
}

}  // namespace zclient::core
