#pragma once

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/site.h"
#include "ui/DescriptorRequest.h"
#include "ui/Startup.h"
#include "ui/UMain.h"

namespace zclient::testing {

// The window started as the program starts it, from `request` or else from
// one for `args` to `site`. The start goes with the window.
inline ui::Startup* start(ui::TfrmZClient& window, const Site& site,
                          const std::vector<std::string>& args = {},
                          std::unique_ptr<ui::DescriptorRequest> request = nullptr) {
    if (!request) request = ui::startDescriptorRequest(args, site.baseUrl());
    return new ui::Startup(window, std::move(request), &window);
}

// Waits for the start to be over: the window up, or closed by the player.
inline bool started(ui::TfrmZClient& window) {
    const auto* startup = window.findChild<ui::Startup*>();
    return startup &&
           QTest::qWaitFor([&] { return startup->isDone() || window.isCloseConfirmed(); }, 30'000);
}

}  // namespace zclient::testing
