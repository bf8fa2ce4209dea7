#include "ui/MenuBarAdapter.h"

#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zclient::ui {

MenuBarAdapter::MenuBarAdapter(QMenuBar& bar, Chosen chosen)
    : bar_(bar), chosen_(std::move(chosen)) {}

std::vector<std::string> MenuBarAdapter::topLevelCaptions() const {
    std::vector<std::string> captions;
    for (const QAction* entry : bar_.actions()) captions.push_back(captionOf(*entry));
    return captions;
}

core::MenuRef MenuBarAdapter::appendMenu(const std::string& caption) {
    auto* entry = new TMyMenuItem(caption, &bar_);
    auto* list = new QMenu(&bar_);
    list->setSeparatorsCollapsible(true);
    entry->setMenu(list);
    bar_.addAction(entry);
    changed_.push_back(&bar_);
    // The reference is a position on the bar, counting the menus already there: with one present,
    // the first appended gets 1. It holds only while nothing before it is added or removed.
    return static_cast<core::MenuRef>(bar_.actions().size() - 1);
}

core::ItemRef MenuBarAdapter::insertItem(core::MenuRef menu, const std::string& caption) {
    const QList<QAction*> menus = bar_.actions();
    QMenu* list = menu < static_cast<std::size_t>(menus.size())
                      ? menus[static_cast<qsizetype>(menu)]->menu()
                      : nullptr;
    if (!list) throw std::logic_error("no such menu");
    auto* entry = new TMyMenuItem(caption, &bar_);
    // The adapter lives for one descriptor run; the entry's handler outlives it.
    QObject::connect(entry, &QAction::triggered, entry,
                     [chosen = chosen_, entry] { chosen(entry); });
    const QList<QAction*> present = list->actions();
    list->insertAction(present.isEmpty() ? nullptr : present.front(), entry);
    changed_.push_back(list);
    items_.emplace_back(entry);
    return items_.size() - 1;
}

TMyMenuItem& MenuBarAdapter::item(core::ItemRef ref) const {
    if (ref >= items_.size() || !items_[ref]) throw std::logic_error("no such item");
    return *items_[ref];
}

void MenuBarAdapter::setActionUrl(core::ItemRef ref, const std::string& url) {
    item(ref).ActionURL = url;
}
void MenuBarAdapter::setTarget(core::ItemRef ref, const std::string& target) {
    item(ref).Target = target;
}
void MenuBarAdapter::setPopupWidth(core::ItemRef ref, std::int32_t width) {
    item(ref).PopupWidth = width;
}
void MenuBarAdapter::setPopupHeight(core::ItemRef ref, std::int32_t height) {
    item(ref).PopupHeight = height;
}

std::vector<QWidget*> MenuBarAdapter::takeChangedLists() {
    std::vector<QWidget*> lists;
    lists.swap(changed_);
    // A list is noted once for each entry it gained, so one that got three stands here three
    // times; sorting puts equal pointers side by side for unique().
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    return lists;
}

}  // namespace zclient::ui
