/*
 * Satisfies callers with a no-op; linking the glibc variant too would define it twice.
 */
#include "ui/desktop/FreedMemory.h"

namespace zclient::ui {

void handBackFreedMemory() {}

}  // namespace zclient::ui
