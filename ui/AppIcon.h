#pragma once

#include <QIcon>

namespace zclient::ui {

// The program's icon, MAINICON: an Okey tile, in every size the resources
// hold (16 to 256 px).
QIcon appIcon();

}  // namespace zclient::ui
