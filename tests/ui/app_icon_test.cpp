#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/AppIcon.h"

using zclient::ui::appIcon;

namespace {

const QList<int> kFileSizes = {16, 24, 32, 48, 64, 128, 256};

QImage file(int size) {
    return QImage(QStringLiteral(":/icons/zclient-%1.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// The program's icon as the window system and the tray ask for it.
class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    void offersEverySizeAndDrawsEachAsItsFile() {
        const QIcon icon = appIcon();
        QList<QSize> expected;
        for (int size : kFileSizes) expected.append(QSize(size, size));
        QCOMPARE(icon.availableSizes(), expected);
        for (int size : kFileSizes) {
            const QPixmap pixmap = icon.pixmap(QSize(size, size));
            QCOMPARE(pixmap.size(), QSize(size, size));
            QVERIFY2(pixels(pixmap) == file(size), qPrintable(QString::number(size)));
        }
        QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        icon.paint(&painter, canvas.rect());
        painter.end();
        QVERIFY(canvas == file(48));
    }

    // Sizes the files lack come from the next larger file, scaled down;
    // nothing is ever scaled up.
    void otherSizesComeFromTheNextLargerFile_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::addColumn<int>("from");
        QTest::newRow("20, a tray slot") << QSize(20, 20) << QSize(20, 20) << 24;
        QTest::newRow("22 x 16, not square") << QSize(22, 16) << QSize(16, 16) << 24;
        QTest::newRow("100") << QSize(100, 100) << QSize(100, 100) << 128;
        QTest::newRow("512, past the largest") << QSize(512, 512) << QSize(256, 256) << 256;
    }
    void otherSizesComeFromTheNextLargerFile() {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        QFETCH(int, from);
        const QIcon icon = appIcon();
        QCOMPARE(icon.actualSize(asked), given);
        const QPixmap pixmap = icon.pixmap(asked);
        QCOMPARE(pixmap.size(), given);
        const QImage expected =
            given.width() == from
                ? file(from)
                : file(from).scaled(given, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(pixels(pixmap) == expected);
    }

    void disabledIsItsOwnLookAtTheSameSize() {
        const QIcon icon = appIcon();
        const QPixmap disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled);
        QCOMPARE(disabled.size(), QSize(32, 32));
        QVERIFY(pixels(disabled) != file(32));
    }

    // The tray icon is the windows' icon, not a second one.
    void onceTheWindowsHaveItTheTrayGetsTheSameIcon() {
        QGuiApplication::setWindowIcon(appIcon());
        QCOMPARE(appIcon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
        QGuiApplication::setWindowIcon(QIcon());
    }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
