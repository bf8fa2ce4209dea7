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

// The descriptor's operations on the real menu bar.
class MenuBarAdapter : public core::DescriptorTarget {
public:
    // An entry made here, when the player chooses it.
    using Chosen = std::function<void(TMyMenuItem*)>;

    MenuBarAdapter(QMenuBar& bar, Chosen chosen);

    std::vector<std::string> topLevelCaptions() const override;
    core::MenuRef appendMenu(const std::string& caption) override;
    core::ItemRef insertItem(core::MenuRef menu, const std::string& caption) override;
    void setActionUrl(core::ItemRef item, const std::string& url) override;
    void setTarget(core::ItemRef item, const std::string& target) override;
    void setPopupWidth(core::ItemRef item, std::int32_t width) override;
    void setPopupHeight(core::ItemRef item, std::int32_t height) override;

    // The lists that gained entries since the last call.
    std::vector<QWidget*> takeChangedLists();

private:
    // Throws std::logic_error if the reference is out of range or its entry has been deleted.
    TMyMenuItem& item(core::ItemRef ref) const;

    QMenuBar& bar_;
    Chosen chosen_;
    // Indexed by ItemRef. The menu bar is the entries' parent; a pointer here turns null when its
    // entry is deleted.
    std::vector<QPointer<TMyMenuItem>> items_;
    std::vector<QWidget*> changed_;
};

}  // namespace zclient::ui
