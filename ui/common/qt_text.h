#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

#include "zclient/core/texts.h"

namespace zclient::ui {

// Core's text is UTF-8 (a Windows-1254 descriptor is decoded as it comes
// in); Qt's is UTF-16. Every crossing is UTF-8 on every platform: the local
// 8-bit encoding is the ANSI code page on Windows, where it would garble a
// Turkish caption and turn the letters it lacks into "?".
inline QString fromCoreText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toCoreText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A window's caption for its page's title.
inline QString captionForTitle(const QString& title) {
    return fromCoreText(core::titleCaption(toCoreText(title)));
}

// The browser's open operation takes the address alone; an empty one is the blank page.
inline QUrl addressToUrl(std::string_view address) {
    if (address.empty()) return QUrl(QStringLiteral("about:blank"));
    return QUrl(fromCoreText(address), QUrl::TolerantMode);
}

}  // namespace zclient::ui
