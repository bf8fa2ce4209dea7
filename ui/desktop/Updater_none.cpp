#include "ui/desktop/Updater.h"

namespace zclient::ui {

// Debian's players update through apt; a build without an appcast updates nothing.
Updater::~Updater() = default;

void Updater::start() {
    started_ = true;
}

}  // namespace zclient::ui
