#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "zclient/core/descriptor.h"
#include "zclient/core/item_command.h"

namespace zclient::core {

// A menu bar that remembers what was done to it: the state (menus, their
// entries in display order) and an ordered log of every call. The descriptor check builds what the
// players would get on one; tests check both the state and the calls.
class RecordingTarget final : public DescriptorTarget {
public:
    struct Entry {
        std::string caption;
        ItemFields fields;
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
    explicit RecordingTarget(const std::vector<MenuLayout>& menus);

    // The main window's bar as the program builds it before any descriptor.
    static RecordingTarget withBuiltInMenu();

    // Makes the nth call (1-based) of the named operation, e.g. "insertItem",
    // throw std::runtime_error instead of taking effect.
    void failOn(std::string operation, std::size_t nth = 1);

    // A benchmark measures the code under test, not the log.
    void setLogging(bool on) { logging_ = on; }

    // DescriptorTarget

    std::vector<std::string> topLevelCaptions() const override;
    MenuRef appendMenu(const std::string& caption) override;
    ItemRef insertItem(MenuRef menu, const std::string& caption) override;
    void setActionUrl(ItemRef item, const std::string& url) override;
    void setTarget(ItemRef item, const std::string& target) override;
    void setPopupWidth(ItemRef item, std::int32_t width) override;
    void setPopupHeight(ItemRef item, std::int32_t height) override;

    // What was recorded

    const std::vector<std::string>& log() const { return log_; }
    // Calls that named a menu or item the target never handed out.
    const std::vector<std::string>& misuses() const { return misuses_; }
    std::size_t captionQueries() const { return captionQueries_; }

    const std::vector<Menu>& menus() const { return menus_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // The bar's captions without counting as a query.
    std::vector<std::string> menuCaptions() const;
    // The captions of a menu's entries, top first; empty for an unknown menu.
    std::vector<std::string> entryCaptions(std::size_t menu) const;

    // Items made through insertItem, by the ItemRef it returned.
    std::size_t itemCount() const { return items_.size(); }
    const Entry& item(ItemRef ref) const { return entries_.at(items_.at(ref)); }

private:
    void call(const char* operation, const std::string& args);
    Entry* entryOf(ItemRef item);
    ItemRef misuse(std::string what);

    std::vector<Menu> menus_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> items_;  // ItemRef -> index into entries_
    std::vector<std::string> log_;
    std::vector<std::string> misuses_;
    mutable std::size_t captionQueries_ = 0;
    std::string failOperation_;
    std::size_t failCountdown_ = 0;
    bool logging_ = true;
};

}  // namespace zclient::core
