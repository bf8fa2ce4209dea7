#pragma once

namespace zclient::ui {

// Keeps an installed client current with the releases the operator signs.
// Once the start is over it looks for a new one, then once a day, and offers
// it to the player; an update the player takes ends this client for the
// installer, with no question of the client's own. Only an operator's build
// for Windows has it (Updater_winsparkle.cpp, WinSparkle); every other build
// updates nothing here (Updater_none.cpp).
class Updater {
public:
    Updater() = default;
    // On the UI thread, as the client ends: stops the updater's own thread.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // The start page is on the screen: the first look may go out. Once; a
    // second call does nothing.
    void start();

private:
    bool started_ = false;
};

}  // namespace zclient::ui
