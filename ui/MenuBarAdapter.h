#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/MyMenuItem.h"
#include "zclient/core/descriptor.h"

class QMenuBar;

namespace zclient::ui {

class TfrmZClient;

// The descriptor's operations on the real menu bar and the main window.
class MenuBarAdapter : public core::DescriptorTarget {
public:
    MenuBarAdapter(TfrmZClient& window, QMenuBar& bar);

    std::vector<std::string> topLevelCaptions() const override;
    core::MenuRef appendMenu(const std::string& caption) override;
    core::ItemRef insertItem(core::MenuRef menu, const std::string& caption) override;
    void setActionUrl(core::ItemRef item, const std::string& url) override;
    void setTarget(core::ItemRef item, const std::string& target) override;
    void setPopupWidth(core::ItemRef item, std::int32_t width) override;
    void setPopupHeight(core::ItemRef item, std::int32_t height) override;
    void setOuterWidth(std::int32_t width) override;
    void setOuterHeight(std::int32_t height) override;
    void setStartUrl(const std::string& url) override;

    // The lists that gained entries since the last call.
    std::vector<QWidget*> takeChangedLists();

private:
    TMyMenuItem& item(core::ItemRef ref) const;

    TfrmZClient& window_;
    QMenuBar& bar_;
    std::vector<QPointer<TMyMenuItem>> items_;
    std::vector<QWidget*> changed_;
};

}  // namespace zclient::ui
