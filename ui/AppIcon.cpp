#include "ui/AppIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>

namespace zclient::ui {

namespace {

constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};

// The file a size asked for is read from, and the size it is given at: the
// smallest file that covers it, else the largest; a larger one is scaled
// down to fit, never a smaller one up.
struct Source {
    int side;
    QSize given;
};

Source sourceFor(const QSize& asked) {
    const int longest = std::max(asked.width(), asked.height());
    const auto covering =
        std::find_if(kSizes.begin(), kSizes.end(), [longest](int size) { return size >= longest; });
    const int side = covering == kSizes.end() ? kSizes.back() : *covering;
    const QSize full(side, side);
    return {side, full.boundedTo(asked) == full ? full : full.scaled(asked, Qt::KeepAspectRatio)};
}

// Reads each size from the resources when the desktop asks for it and keeps
// nothing: the window system and the tray take their copies as the icon is
// set (the X server holds _NET_WM_ICON, the tray host its own pixmaps), so
// pixmaps kept here would be 0.35 MiB for the program's whole life.
class AppIconEngine final : public QIconEngine {
public:
    QIconEngine* clone() const override { return new AppIconEngine; }
    QString key() const override { return QStringLiteral("zclient-app"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : kSizes) sizes.append(QSize(size, size));
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return size.isEmpty() ? QSize() : sourceFor(size).given;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty()) return {};
        const auto [side, wanted] = sourceFor(size);
        // The format named and no guessing: guessing loads every image
        // plugin the system has, to ask each whether it reads PNG.
        QImageReader reader(QStringLiteral(":/icons/zclient-%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        QPixmap pixmap = QPixmap::fromImage(reader.read());
        if (pixmap.isNull()) return pixmap;
        // Scaled with its alpha applied, so that no colour of the clear
        // pixels bleeds into the tile's edge.
        if (pixmap.size() != wanted)
            pixmap = pixmap.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal) return pixmap;
        // Disabled, active and selected looks as Qt's own icons get them.
        return QIcon(pixmap).pixmap(wanted, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }
};

}  // namespace

QIcon appIcon() {
    // Once the program has made it its windows' icon, that one, so that the
    // tray icon is the same icon.
    if (const QIcon shared = QGuiApplication::windowIcon(); !shared.isNull()) return shared;
    return QIcon(new AppIconEngine);
}

}  // namespace zclient::ui
