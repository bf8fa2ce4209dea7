#include "zclient/core/recording_target.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "zclient/core/access_keys.h"
#include "zclient/core/texts.h"

namespace zclient::core {

RecordingTarget::RecordingTarget(const std::vector<MenuLayout>& menus) {
    for (const auto& given : menus) {
        Menu menu{given.caption, {}};
        for (const auto& caption : given.entries) {
            menu.entries.push_back(entries_.size());
            entries_.push_back(Entry{caption, {}, true});
        }
        menus_.push_back(std::move(menu));
    }
}

RecordingTarget RecordingTarget::withBuiltInMenu() {
    const std::string separator(kSeparatorCaption);
    return RecordingTarget(
        {{std::string(kMainMenuCaption),
          {separator, std::string(kHideCaption), separator, std::string(kCloseCaption)}}});
}

void RecordingTarget::failOn(std::string operation, std::size_t nth) {
    failOperation_ = std::move(operation);
    failCountdown_ = nth;
}

std::vector<std::string> RecordingTarget::topLevelCaptions() const {
    ++captionQueries_;
    return menuCaptions();
}

MenuRef RecordingTarget::appendMenu(const std::string& caption) {
    call("appendMenu", caption);
    menus_.push_back(Menu{caption, {}});
    return menus_.size() - 1;
}

ItemRef RecordingTarget::insertItem(MenuRef menu, const std::string& caption) {
    call("insertItem", std::to_string(menu) + " " + caption);
    if (menu >= menus_.size()) return misuse("insertItem into unknown menu");
    menus_[menu].entries.push_front(entries_.size());
    entries_.push_back(Entry{caption, {}, false});
    items_.push_back(entries_.size() - 1);
    return items_.size() - 1;
}

void RecordingTarget::setActionUrl(ItemRef item, const std::string& url) {
    call("setActionUrl", std::to_string(item) + " " + url);
    if (Entry* e = entryOf(item)) e->fields.actionUrl = url;
}

void RecordingTarget::setTarget(ItemRef item, const std::string& target) {
    call("setTarget", std::to_string(item) + " " + target);
    if (Entry* e = entryOf(item)) e->fields.target = target;
}

void RecordingTarget::setPopupWidth(ItemRef item, std::int32_t width) {
    call("setPopupWidth", std::to_string(item) + " " + std::to_string(width));
    if (Entry* e = entryOf(item)) e->fields.popupWidth = width;
}

void RecordingTarget::setPopupHeight(ItemRef item, std::int32_t height) {
    call("setPopupHeight", std::to_string(item) + " " + std::to_string(height));
    if (Entry* e = entryOf(item)) e->fields.popupHeight = height;
}

std::vector<std::string> RecordingTarget::menuCaptions() const {
    std::vector<std::string> captions;
    captions.reserve(menus_.size());
    for (const auto& menu : menus_) captions.push_back(menu.caption);
    return captions;
}

std::vector<std::string> RecordingTarget::entryCaptions(std::size_t menu) const {
    std::vector<std::string> out;
    if (menu >= menus_.size()) return out;
    for (std::size_t e : menus_[menu].entries) out.push_back(entries_[e].caption);
    return out;
}

void RecordingTarget::call(const char* operation, const std::string& args) {
    if (failCountdown_ > 0 && failOperation_ == operation && --failCountdown_ == 0) {
        if (logging_) log_.push_back(std::string("throw ") + operation);
        throw std::runtime_error(std::string("recorded failure of ") + operation);
    }
    if (logging_) log_.push_back(std::string(operation) + " " + args);
}

RecordingTarget::Entry* RecordingTarget::entryOf(ItemRef item) {
    if (item >= items_.size()) {
        misuse("item field set on unknown item");
        return nullptr;
    }
    return &entries_[items_[item]];
}

ItemRef RecordingTarget::misuse(std::string what) {
    misuses_.push_back(std::move(what));
    return static_cast<ItemRef>(-1);
}

}  // namespace zclient::core
