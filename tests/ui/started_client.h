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

// Set on the window once its start is over: the window up, or closed by the player.
inline constexpr char kStartOver[] = "zclientStartOver";

// The window started as the program starts it, from `request` or else from
// one for `args` to `site`. The start goes with the window.
inline ui::Startup* start(ui::TfrmZClient& window, const Site& site,
                          const std::vector<std::string>& args = {},
                          std::unique_ptr<ui::DescriptorRequest> request = nullptr) {
    if (!request) request = ui::startDescriptorRequest(args, site.baseUrl());
    auto* startup = new ui::Startup(window, std::move(request), &window);
    window.setProperty(kStartOver, false);
    const auto over = [&window] { window.setProperty(kStartOver, true); };
    QObject::connect(startup, &ui::Startup::done, &window, over);
    QObject::connect(&window, &ui::TfrmZClient::closed, &window, over);
    return startup;
}

// Waits for the start to be over.
inline bool started(ui::TfrmZClient& window) {
    return window.property(kStartOver).isValid() &&
           QTest::qWaitFor([&] { return window.property(kStartOver).toBool(); }, 30'000);
}

}  // namespace zclient::testing
