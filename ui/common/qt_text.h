#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

#include "zclient/core/texts.h"

namespace zclient::ui {

// The client's text is single-byte text in the system code page; Qt's is
// UTF-16. Every crossing goes through the local 8-bit encoding.
inline QString fromCodePage(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toCodePage(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A window's caption for its page's title.
inline QString captionForTitle(const QString& title) {
    return fromCodePage(core::titleCaption(toCodePage(title)));
}

// The browser's open operation takes the address alone; an empty one is the blank page.
inline QUrl addressToUrl(std::string_view address) {
    if (address.empty()) return QUrl(QStringLiteral("about:blank"));
    return QUrl(fromCodePage(address), QUrl::TolerantMode);
}

}  // namespace zclient::ui
