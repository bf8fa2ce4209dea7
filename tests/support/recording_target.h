#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zclient/core/descriptor.h"
#include "zclient/core/item_command.h"

namespace zclient::testing {

// A menu bar and main window that remember what was done to them: the state
// (menus, their entries in display order, the window size, the start page) and
// an ordered log of every call, so that tests can check both.
class RecordingTarget final : public core::DescriptorTarget {
public:
    struct Entry {
        std::string caption;
        core::ItemFields fields;
        bool present = false;  // there before the descriptor ran
    };

    struct Menu {
        std::string caption;
        std::deque<std::size_t> entries;  // display order, top first; indexes into entries()
    };

    struct MenuLayout {
        std::string caption;
        std::vector<std::string> entries;  // present entries, top first
    };

    RecordingTarget() = default;
    explicit RecordingTarget(const std::vector<MenuLayout>& menus) {
        for (const auto& given : menus) {
            Menu menu{given.caption, {}};
            for (const auto& caption : given.entries) {
                menu.entries.push_back(entries_.size());
                entries_.push_back(Entry{caption, {}, true});
            }
            menus_.push_back(std::move(menu));
        }
    }

    // The main window's bar as the program builds it before any descriptor.
    static RecordingTarget withBuiltInMenu() {
        return RecordingTarget({{"Zelvan", {"-", "Gizle!", "-", "Kapat"}}});
    }

    // Makes the nth call (1-based) of the named operation, e.g. "insertItem",
    // throw std::runtime_error instead of taking effect.
    void failOn(std::string operation, std::size_t nth = 1) {
        failOperation_ = std::move(operation);
        failCountdown_ = nth;
    }

    // A benchmark measures the code under test, not the log.
    void setLogging(bool on) { logging_ = on; }

    // DescriptorTarget

    std::vector<std::string> topLevelCaptions() const override {
        ++captionQueries_;
        return menuCaptions();
    }

    core::MenuRef appendMenu(const std::string& caption) override {
        call("appendMenu", caption);
        menus_.push_back(Menu{caption, {}});
        return menus_.size() - 1;
    }

    core::ItemRef insertItem(core::MenuRef menu, const std::string& caption) override {
        call("insertItem", std::to_string(menu) + " " + caption);
        if (menu >= menus_.size()) return misuse("insertItem into unknown menu");
        menus_[menu].entries.push_front(entries_.size());
        entries_.push_back(Entry{caption, {}, false});
        items_.push_back(entries_.size() - 1);
        return items_.size() - 1;
    }

    void setActionUrl(core::ItemRef item, const std::string& url) override {
        call("setActionUrl", std::to_string(item) + " " + url);
        if (Entry* e = entryOf(item)) e->fields.actionUrl = url;
    }

    void setTarget(core::ItemRef item, const std::string& target) override {
        call("setTarget", std::to_string(item) + " " + target);
        if (Entry* e = entryOf(item)) e->fields.target = target;
    }

    void setPopupWidth(core::ItemRef item, std::int32_t width) override {
        call("setPopupWidth", std::to_string(item) + " " + std::to_string(width));
        if (Entry* e = entryOf(item)) e->fields.popupWidth = width;
    }

    void setPopupHeight(core::ItemRef item, std::int32_t height) override {
        call("setPopupHeight", std::to_string(item) + " " + std::to_string(height));
        if (Entry* e = entryOf(item)) e->fields.popupHeight = height;
    }

    void setOuterWidth(std::int32_t width) override {
        call("setOuterWidth", std::to_string(width));
        outerWidth_ = width;
    }

    void setOuterHeight(std::int32_t height) override {
        call("setOuterHeight", std::to_string(height));
        outerHeight_ = height;
    }

    void setStartUrl(const std::string& url) override {
        call("setStartUrl", url);
        startUrl_ = url;
    }

    // What was recorded

    const std::vector<std::string>& log() const { return log_; }
    // Calls that named a menu or item the target never handed out.
    const std::vector<std::string>& misuses() const { return misuses_; }
    std::size_t captionQueries() const { return captionQueries_; }

    const std::vector<Menu>& menus() const { return menus_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // The bar's captions without counting as a query.
    std::vector<std::string> menuCaptions() const {
        std::vector<std::string> captions;
        captions.reserve(menus_.size());
        for (const auto& menu : menus_) captions.push_back(menu.caption);
        return captions;
    }

    // The captions of a menu's entries, top first; empty for an unknown menu.
    std::vector<std::string> entryCaptions(std::size_t menu) const {
        std::vector<std::string> out;
        if (menu >= menus_.size()) return out;
        for (std::size_t e : menus_[menu].entries) out.push_back(entries_[e].caption);
        return out;
    }

    // Items made through insertItem, by the ItemRef it returned.
    std::size_t itemCount() const { return items_.size(); }
    const Entry& item(core::ItemRef ref) const { return entries_.at(items_.at(ref)); }

    const std::optional<std::int32_t>& outerWidth() const { return outerWidth_; }
    const std::optional<std::int32_t>& outerHeight() const { return outerHeight_; }
    const std::optional<std::string>& startUrl() const { return startUrl_; }

private:
    void call(const char* operation, const std::string& args) {
        if (failCountdown_ > 0 && failOperation_ == operation && --failCountdown_ == 0) {
            if (logging_) log_.push_back(std::string("throw ") + operation);
            throw std::runtime_error(std::string("recorded failure of ") + operation);
        }
        if (logging_) log_.push_back(std::string(operation) + " " + args);
    }

    Entry* entryOf(core::ItemRef item) {
        if (item >= items_.size()) {
            misuse("item field set on unknown item");
            return nullptr;
        }
        return &entries_[items_[item]];
    }

    core::ItemRef misuse(std::string what) {
        misuses_.push_back(std::move(what));
        return static_cast<core::ItemRef>(-1);
    }

    std::vector<Menu> menus_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> items_;  // ItemRef -> index into entries_
    std::vector<std::string> log_;
    std::vector<std::string> misuses_;
    mutable std::size_t captionQueries_ = 0;
    std::optional<std::int32_t> outerWidth_;
    std::optional<std::int32_t> outerHeight_;
    std::optional<std::string> startUrl_;
    std::string failOperation_;
    std::size_t failCountdown_ = 0;
    bool logging_ = true;
};

}  // namespace zclient::testing
