#include "ui/MyMenuItem.h"

#include <QMenu>

#include "ui/common/qt_text.h"
#include "zclient/core/access_keys.h"

namespace zclient::ui {
namespace {
constexpr char kCaptionProperty[] = "zclientCaption";
}

TMyMenuItem::TMyMenuItem(const std::string& caption, QObject* owner) : QAction(owner) {
    setCaption(*this, caption);
}

std::string captionOf(const QAction& entry) {
    const QVariant caption = entry.property(kCaptionProperty);
    if (caption.isValid()) {
        const QByteArray bytes = caption.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return toCoreText(entry.text());
}

void setCaption(QAction& entry, const std::string& caption) {
    // Stored as bytes, so that the caption comes back exactly as given, with no conversion through
    // QString.
    entry.setProperty(kCaptionProperty,
                      QByteArray(caption.data(), static_cast<qsizetype>(caption.size())));
    const bool separator = caption == core::kSeparatorCaption;
    entry.setSeparator(separator);
    // Menus draw a separator's text as a section title: a separator has none.
    entry.setText(separator ? QString() : fromCoreText(caption));
}

QAction* addBuiltInEntry(QMenu& list, const char* name, std::string_view caption) {
    auto* entry = new QAction(&list);
    entry->setObjectName(QString::fromLatin1(name));
    setCaption(*entry, std::string(caption));
    list.addAction(entry);
    return entry;
}

}  // namespace zclient::ui
