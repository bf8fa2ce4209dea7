#include "ui/desktop/DesktopNotifications.h"

namespace zclient::ui {
namespace {

class NoNotifications final : public DesktopNotifications {
public:
    bool available() override { return false; }
    void show(const QString&, const QString&) override {}
    void takeBack() override {}
};

}  // namespace

std::unique_ptr<DesktopNotifications> DesktopNotifications::create() {
    return std::make_unique<NoNotifications>();
}

}  // namespace zclient::ui
