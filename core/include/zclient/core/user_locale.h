#pragma once

namespace zclient::core {

// Takes the user's locale for character classes (LC_CTYPE), as Qt's
// application does on Unix but not on Windows: without it the C runtime's
// towlower folds A-Z only, and captions beyond ASCII never match. Called
// first thing by the program; false when the C library does not know the
// user's locale (the "C" locale stays).
bool takeUserLocale();

}  // namespace zclient::core
