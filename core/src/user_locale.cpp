#include "zclient/core/user_locale.h"

#include <clocale>

namespace zclient::core {

bool takeUserLocale() {
    return std::setlocale(LC_CTYPE, "") != nullptr;
}

}  // namespace zclient::core
