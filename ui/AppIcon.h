#pragma once

#include <QIcon>

namespace zclient::ui {

// The program's icon, MAINICON: an Okey tile, in every size the resources hold.
QIcon appIcon();

}  // namespace zclient::ui
