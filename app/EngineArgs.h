#pragma once

#include <array>

namespace zclient::ui {

// Switches the browser engine gets on its command line. A player waits in the
// tray for a table: the game's timers, sound and network must go on at full
// rate when the window is hidden, minimized or covered, or the table's turn
// clock and its connection lapse while the player is away. So the engine's
// throttling of hidden pages is off.
inline constexpr std::array<const char*, 5> kEngineArgs = {
    "--webEngineArgs",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    "--disable-features=IntensiveWakeUpThrottling",
};

}  // namespace zclient::ui
