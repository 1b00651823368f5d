#include "Framewright/Capture/WindowShadow.h"

#include <QPainter>
#include <QTest>

namespace {

// A shadowed window picture of `size`: a soft margin of alpha 100 around an opaque body that takes up
// `bodyShare` of the width (and height), centred.
QImage shadowed(const QSize &size, double bodyShare, int bodyAlpha = 255)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const int bw = int(size.width() * bodyShare), bh = int(size.height() * bodyShare);
    const QRect body((size.width() - bw) / 2, (size.height() - bh) / 2, bw, bh);
    p.fillRect(body.adjusted(-4, -4, 4, 4), QColor(0, 0, 0, 100));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(body, QColor(200, 30, 30, bodyAlpha));
    return image;
}

} // namespace

class WindowShadowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bodyTakenAgainAtThePlainWidth()
    {
        // The body is 80 % of the first picture: 320 of 400 pixels, the plain picture 400 wide.
        QList<QSize> asked;
        const auto picture = [&](const QSize &size) -> std::optional<QImage> {
            asked.append(size);
            return shadowed(size, 0.8);
        };
        const auto result = WindowShadow::measured(QSize(400, 300), 400, picture);
        QVERIFY(result);
        QCOMPARE(asked, (QList<QSize> { QSize(400, 300), QSize(500, 375) }));
        // Trimmed to the shadow's outer edge; the body inside is as wide as the plain picture.
        QCOMPARE(result->width(), 400 + 8);
        QCOMPARE(qAlpha(result->pixel(0, result->height() / 2)), 100);
        QCOMPARE(qAlpha(result->pixel(4, result->height() / 2)), 255);
        QCOMPARE(qAlpha(result->pixel(403, result->height() / 2)), 255);
        QCOMPARE(qAlpha(result->pixel(404, result->height() / 2)), 100);
    }

    void firstPictureKept_data()
    {
        QTest::addColumn<int>("plainWidth");
        QTest::addColumn<double>("bodyShare");
        QTest::newRow("plain three times the body") << 300 << 0.25; // body 100, ratio 3
        QTest::newRow("plain narrower than the body") << 200 << 0.75; // body 300, ratio 0.67
    }
    void firstPictureKept()
    {
        QFETCH(int, plainWidth);
        QFETCH(double, bodyShare);
        int calls = 0;
        const auto picture = [&](const QSize &size) -> std::optional<QImage> {
            ++calls;
            return shadowed(size, bodyShare);
        };
        const auto result = WindowShadow::measured(QSize(400, 400), plainWidth, picture);
        QVERIFY(result);
        QCOMPARE(calls, 1);
        QCOMPARE(result->size(), QSize(400, 400));
    }

    void opaqueWindowStaysAsItIs()
    {
        // X11 windows carry no shadow: the measuring leaves an opaque picture unchanged.
        QImage plain(300, 200, QImage::Format_RGB32);
        plain.fill(Qt::gray);
        const auto picture = [&](const QSize &size) -> std::optional<QImage> { return plain.scaled(size); };
        const auto result = WindowShadow::measured(plain.size(), plain.width(), picture);
        QVERIFY(result);
        QCOMPARE(result->size(), plain.size());
    }

    void nothingToMeasure()
    {
        // A fully translucent window has no body; a failing picture gives nothing: the plain one is kept.
        const auto translucent = [](const QSize &size) -> std::optional<QImage> { return shadowed(size, 0.8, 200); };
        QVERIFY(!WindowShadow::measured(QSize(100, 100), 100, translucent));
        QVERIFY(!WindowShadow::measured(QSize(100, 100), 100, [](const QSize &) { return std::optional<QImage>(); }));
        int calls = 0;
        const auto secondFails = [&](const QSize &size) -> std::optional<QImage> {
            return ++calls == 1 ? std::optional<QImage>(shadowed(size, 0.8)) : std::nullopt;
        };
        QVERIFY(!WindowShadow::measured(QSize(400, 300), 400, secondFails));
    }
};

QTEST_MAIN(WindowShadowTest)
#include "tst_windowshadow.moc"
