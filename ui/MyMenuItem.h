#pragma once

#include <QAction>
#include <cstdint>
#include <string>
#include <string_view>

#include "zclient/core/item_command.h"

class QMenu;

namespace zclient::ui {

// A menu entry made from the descriptor: a top-level menu or an item with a
// link, a target and a pop-up size.
class TMyMenuItem : public QAction {
    Q_OBJECT
public:
    TMyMenuItem(const std::string& caption, QObject* owner);

    std::string ActionURL;
    std::string Target;
    std::int32_t PopupWidth = 0;
    std::int32_t PopupHeight = 0;

    core::ItemFields fields() const { return {ActionURL, Target, PopupWidth, PopupHeight}; }
};

// The caption an entry was given, before any access key was added to it.
std::string captionOf(const QAction& entry);
void setCaption(QAction& entry, const std::string& caption);
// One of the client's own entries, named `name` for the tests, at the end of `list`.
QAction* addBuiltInEntry(QMenu& list, const char* name, std::string_view caption);

}  // namespace zclient::ui
