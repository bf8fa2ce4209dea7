#include "zclient/core/item_command.h"

#include "zclient/core/address.h"

namespace zclient::core {

ItemAction decideItemAction(const ItemFields& item) {
    ItemAction action = ItemAction::None;
    if (item.target.empty() || item.target == kTargetSelf) {
        action = ItemAction::OpenInMain;
    } else if (item.target == kTargetBlank) {
        action = ItemAction::OpenPopup;
    }
    if (!isOpenableAddress(item.actionUrl)) return ItemAction::None;
    return action;
}

}  // namespace zclient::core
