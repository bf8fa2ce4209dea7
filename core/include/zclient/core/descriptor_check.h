#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zclient/core/caption.h"
#include "zclient/core/descriptor.h"
#include "zclient/core/recording_target.h"

namespace zclient::core {

// The operator's check of a descriptor before the players get it: the client's
// own run on a recording menu bar, for what it builds and where it stops, and
// every slip that the format takes silently or that stops the run.

// Each slip the check knows; its name (trapName) tags the finding's line.
enum class Trap {
    CarriageReturn,     // a CR before the line feed stays in the line's last piece
    CutValue,           // an "=" in a value cuts it there
    ValueIsKey,         // a value that is a key is read again as a key
    NearKey,            // a key but for its case or spaces: ignored
    BadInteger,         // an integer the client refuses: it stops
    MissingValue,       // a key with nothing after it: it stops
    NoCurrentMenu,      // "MenuItem" before any "Menu": it stops
    NoCurrentItem,      // an item key before any "MenuItem": it stops
    UnknownTarget,      // neither "SELF" nor "BLANK": the entry does nothing
    PopupWithoutSize,   // a "BLANK" entry without a size above 0
    UnopenableAddress,  // an address the client does not open
    Encoding,           // neither UTF-8 throughout nor Windows-1254
    ApplyFailed,        // the run failed otherwise (out of memory): it stops
};

std::string_view trapName(Trap trap);

enum class Severity {
    Warning,  // the client goes on, but not as the operator meant
    Error,    // the client stops there with "Update GUI error."
};

struct Finding {
    std::size_t line = 0;    // 1-based, as an editor counts lines
    std::size_t column = 0;  // 1-based, in characters of the line
    Severity severity = Severity::Warning;
    Trap trap = Trap::CarriageReturn;
    std::string text;
};

inline constexpr int kCheckClean = 0;     // applied without "Update GUI error.", no warning
inline constexpr int kCheckWarnings = 1;  // applied, with warnings
inline constexpr int kCheckFails = 2;     // the client stops with "Update GUI error."

struct DescriptorCheck {
    ApplyResult result;                                        // the client's own run
    RecordingTarget bar = RecordingTarget::withBuiltInMenu();  // what that run built
    bool utf8 = true;                                          // else read as Windows-1254
    // By line and column. Errors stop the client: the first one is where it
    // stops; the later ones it would meet once that one is mended.
    std::vector<Finding> findings;

    int exitStatus() const;
};

// Checks a descriptor, given as the reply's bytes, against the main window's
// bar as the program builds it.
DescriptorCheck checkDescriptor(std::string_view bytes, const CaptionMatcher& matcher);

// The check as plain text: what the players get, then one finding a line,
// "name:line:column: severity: text [trap]", then a line that sums it up.
std::string formatCheck(const DescriptorCheck& check, std::string_view name);

}  // namespace zclient::core
