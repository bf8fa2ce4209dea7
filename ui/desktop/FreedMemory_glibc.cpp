#include <malloc.h>

#include "ui/desktop/FreedMemory.h"

namespace zclient::ui {

void handBackFreedMemory() {
    // glibc keeps freed arenas mapped until told otherwise.
    malloc_trim(0);
}

}  // namespace zclient::ui
