#include "Framewright/Design/ElidingLabel.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/HintBar.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/KeyCap.h"
#include "Framewright/Design/OverlayHost.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Support/WindowLook.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    return palette;
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 42));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    return palette;
}

// A colour laid over another, as the screen shows it.
QColor over(const QColor &top, const QColor &below)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
        top.blueF() * a + below.blueF() * (1 - a));
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

class DesignKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themeColoursFollowThePalette()
    {
        QVERIFY(!Theme::isDark(lightPalette()));
        QVERIFY(Theme::isDark(darkPalette()));
        QCOMPARE(Theme::ink2().resolve(lightPalette()), QColor::fromRgbF(0, 0, 0, 0.62f));
        QCOMPARE(Theme::ink2().resolve(darkPalette()), QColor::fromRgbF(1, 1, 1, 0.6f));
        QCOMPARE(Theme::accentInk().resolve(darkPalette()), QColor::fromRgbF(0.949f, 0.949f, 0.957f));
        QCOMPARE(Theme::accentInk().resolve(lightPalette()), QColor::fromRgbF(0.114f, 0.114f, 0.122f));
        QCOMPARE(Theme::raised().resolve(darkPalette()), QColor::fromRgbF(0.165f, 0.165f, 0.173f));
        QCOMPARE(Theme::live().resolve(lightPalette()), QColor::fromRgbF(0.91f, 0.224f, 0.176f));
        QCOMPARE(Theme::onAccent().resolve(lightPalette()), QColor(Qt::white));
        QCOMPARE(Theme::dim(), QColor::fromRgbF(0, 0, 0, 0.42f));
        QCOMPARE(Theme::frame(), QColor(Qt::white));
        const QStringList names { "Ink", "White", "Red", "Amber", "Blue" };
        QCOMPARE(Theme::annotationColors().size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Theme::annotationColors()[i].name, names[i]);
        QCOMPARE(Theme::annotationColors()[2].color, QColor::fromRgbF(0.812f, 0.188f, 0.141f));
        const QFont font(QStringLiteral("DejaVu Sans"), 13);
        QCOMPARE(Theme::tabular(font).pointSizeF(), font.pointSizeF());
    }

    void hudButtonPlates_data()
    {
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("plate");
        const QColor label = Qt::black;
        const QColor accent = QColor::fromRgbF(0.114f, 0.114f, 0.122f);
        QTest::newRow("prominent wins over on") << true << true << false << false << false << accent;
        QTest::newRow("prominent pressed") << false << true << false << true << false << withAlpha(accent, 0.85);
        QTest::newRow("on, pressed keeps its plate")
            << true << false << false << true << false << withAlpha(Qt::white, 0.92);
        QTest::newRow("pressed") << false << false << false << true << true << withAlpha(label, 0.12);
        QTest::newRow("filled at rest") << false << false << true << false << false << withAlpha(label, 0.06);
        QTest::newRow("filled hovered") << false << false << true << false << true << withAlpha(label, 0.1);
        QTest::newRow("filled pressed") << false << false << true << true << true << withAlpha(label, 0.12);
        QTest::newRow("plain hovered") << false << false << false << false << true << withAlpha(label, 0.07);
        QTest::newRow("plain at rest") << false << false << false << false << false << QColor(Qt::transparent);
    }

    void hudButtonPlates()
    {
        QFETCH(bool, isOn);
        QFETCH(bool, prominent);
        QFETCH(bool, filled);
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(QColor, plate);
        const HUDButtonStyle::State state { isOn, prominent, filled, pressed, hovered };
        QCOMPARE(HUDButtonStyle::plateColor(state, lightPalette()), plate);
        QCOMPARE(HUDButtonStyle::scale(state), pressed ? 0.97 : 1.0);
    }

    void hudButtonLabels()
    {
        const HUDButtonStyle::State plain {};
        HUDButtonStyle::State prominent {};
        prominent.prominent = true;
        QCOMPARE(HUDButtonStyle::labelColor(plain, std::nullopt, lightPalette()), QColor(Qt::black));
        QCOMPARE(HUDButtonStyle::labelColor(plain, QColor(Qt::red), lightPalette()), QColor(Qt::red));
        QCOMPARE(HUDButtonStyle::labelColor(prominent, QColor(Qt::red), darkPalette()),
            QColor::fromRgbF(0.114f, 0.114f, 0.122f));

        HUDButton button(QStringLiteral("Go"));
        QVERIFY(button.sizeHint().width() >= 36);
        QVERIFY(button.sizeHint().height() >= 32);
        QCOMPARE(button.font().pixelSize(), 13);
        button.setProminent(true);
        QCOMPARE(button.font().weight(), QFont::DemiBold);
        HUDButton wide(QStringLiteral("A much longer title"));
        QCOMPARE(wide.sizeHint().width(), QFontMetrics(wide.font()).horizontalAdvance(wide.text()) + 24);
    }

    void keyCaps()
    {
        KeyCap cap(QStringLiteral("4"));
        QCOMPARE(cap.sizeHint().width(), 20);
        QVERIFY(cap.sizeHint().height() >= 18);
        KeyCap wide(QStringLiteral("Shift"));
        QCOMPARE(wide.sizeHint().width(), QFontMetrics(wide.font()).horizontalAdvance(QStringLiteral("Shift")) + 10);
    }

    void hintBars()
    {
        HintBar bar(QString(), { { QStringLiteral("Esc"), QStringLiteral("Cancel") } });
        const QList<QLabel *> labels = bar.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1); // no title, only the key's label
        QCOMPARE(labels.first()->text(), QStringLiteral("Cancel"));
        QCOMPARE(bar.findChildren<KeyCap *>().size(), 1);

        const QString longTitle(400, u'w');
        HintBar wide(longTitle, { { QStringLiteral("Space"), QStringLiteral("Move") } });
        wide.adjustSize();
        QVERIFY(wide.width() > QFontMetrics(wide.font()).horizontalAdvance(longTitle) / 2); // never truncated
        QCOMPARE(wide.content()->height(), 36);
    }

    void elidingLabels()
    {
        ElidingLabel label(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
        label.setMaximumLines(2);
        const int lineWidth = QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("one two three")) + 4;
        const QStringList lines = label.lines(lineWidth);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("one two three"));
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QCOMPARE(label.heightForWidth(lineWidth), int(std::ceil(QFontMetricsF(label.font()).lineSpacing() * 2)));
        QCOMPARE(label.lines(100000).size(), 1);
    }

    void glassLeavesRoomForItsShadowOnlyWhenTranslucent()
    {
        QCOMPARE(GlassBackground::shadowMargins(false), QMargins());
        const QMargins margins = GlassBackground::shadowMargins(true);
        QCOMPARE(margins.top() + 6, margins.bottom() - 6); // the shadow falls 6 points down
        QVERIFY(margins.left() >= 16);

        const QImage shadow
            = GlassBackground::shadowImage(GlassShape::roundedRect(8).path(QRectF(0, 0, 100, 40)), QSize(100, 40), 1.0);
        QCOMPARE(shadow.size(), QSize(100, 40).grownBy(margins));
        // Darkest under the plate's middle, a little below it; fading out towards the edges.
        const int centreAlpha = qAlpha(shadow.pixel(margins.left() + 50, margins.top() + 26));
        QVERIFY(std::abs(centreAlpha - int(0.18 * 255)) <= 3);
        QVERIFY(qAlpha(shadow.pixel(0, 0)) < 3);
        QVERIFY(qAlpha(shadow.pixel(margins.left() + 50, shadow.height() - 1)) < centreAlpha);
    }

    // A label on glass (the window picker's name, a notice) stays readable whatever window lies behind
    // the glass when a compositor lets it show through: its text and its second line keep 4.5:1.
    void textOnGlassIsReadableWhateverLiesBehind_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("behind");
        for (const QColor &behind : { QColor(Qt::white), QColor(Qt::black), QColor(0x80, 0x80, 0x80), QColor(Qt::red),
                 QColor(Qt::blue), QColor(Qt::yellow) }) {
            QTest::addRow("light over %s", qPrintable(behind.name())) << false << behind;
            QTest::addRow("dark over %s", qPrintable(behind.name())) << true << behind;
        }
    }
    void textOnGlassIsReadableWhateverLiesBehind()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, behind);
        const QPalette palette = dark ? AppearanceController::darkPalette() : AppearanceController::lightPalette();
        QImage screen(60, 40, QImage::Format_ARGB32_Premultiplied);
        screen.fill(behind);
        {
            QPainter painter(&screen);
            GlassBackground::paint(painter, QRectF(0, 0, 60, 40), GlassShape::roundedRect(8), palette, true);
        }
        const QColor plate = screen.pixelColor(30, 20);
        const QColor text = over(palette.color(QPalette::Active, QPalette::WindowText), plate);
        const QColor second = over(Theme::ink2().resolve(palette), plate);
        QVERIFY2(WindowLook::contrast(text, plate) >= 4.5,
            qPrintable(QStringLiteral("text %1 on %2").arg(text.name(), plate.name())));
        QVERIFY2(WindowLook::contrast(second, plate) >= 4.5,
            qPrintable(QStringLiteral("second line %1 on %2").arg(second.name(), plate.name())));
    }

    void glassFramesFitTheirContent()
    {
        auto *content = new QWidget;
        content->setFixedSize(120, 30);
        HUDPanel panel(new GlassFrame(GlassShape::capsule(), content), HUDPanel::floating);
        auto *frame = qobject_cast<GlassFrame *>(panel.rootView());
        QVERIFY(frame);
        QCOMPARE(panel.size(), QSize(120, 30).grownBy(frame->shadowMargins()));
        QCOMPARE(frame->plateRect().size(), QSize(120, 30));
        QCOMPARE(frame->isTranslucent(), panel.isTranslucent());
    }

    void overlayHostsLetThePointerThrough()
    {
        QWidget window;
        window.resize(200, 200);
        auto *button = new QPushButton(QStringLiteral("Under"), &window);
        button->setGeometry(0, 0, 200, 200);
        auto *host = new OverlayHost(nullptr, &window);
        host->setGeometry(0, 0, 200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        QCOMPARE(window.childAt(100, 100), host);
        host->setPassesMouseThrough(true);
        QVERIFY(host->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(window.childAt(100, 100), button);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(clicks, 1);
    }

    void intelligenceColours()
    {
        const QList<QColor> &colors = Intelligence::colors();
        QCOMPARE(colors.size(), 5);
        QCOMPARE(colors.first(), QColor::fromRgbF(1.0f, 0.71f, 0.4f));
        QCOMPARE(colors.last(), QColor::fromRgbF(0.47f, 0.6f, 1.0f));
        const QLinearGradient linear = Intelligence::linear(QRectF(0, 0, 100, 4));
        QCOMPARE(linear.stops().size(), 5);
        QCOMPARE(linear.finalStop(), QPointF(100, 0));
        const QLinearGradient glyph = Intelligence::glyph(QRectF(0, 0, 10, 10));
        QCOMPARE(glyph.stops().size(), 3);
        QCOMPARE(glyph.stops().first().second, colors[1]);
        QCOMPARE(glyph.finalStop(), QPointF(10, 10));
    }

    void ringAngles_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<bool>("turning");
        QTest::addColumn<qreal>("angle");
        QTest::newRow("still") << qint64(1800) << false << 0.0;
        QTest::newRow("start of a turn") << qint64(3600 * 1000) << true << 0.0;
        QTest::newRow("half a turn") << qint64(1800) << true << 180.0;
        QTest::newRow("a quarter, many turns later") << qint64(3600 * 12345 + 900) << true << 90.0;
    }

    void ringAngles()
    {
        QFETCH(qint64, msecs);
        QFETCH(bool, turning);
        QFETCH(qreal, angle);
        QCOMPARE(Intelligence::ringAngle(msecs, turning), angle);
    }

    void barFills_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qreal>("width");
        QTest::newRow("zero is a stub") << 0.0 << 4.0;
        QTest::newRow("negative is a stub") << -3.0 << 4.0;
        QTest::newRow("not a number is a stub") << std::nan("") << 4.0;
        QTest::newRow("tiny is a stub") << 0.001 << 4.0;
        QTest::newRow("half") << 0.5 << 100.0;
        QTest::newRow("full") << 1.0 << 200.0;
        QTest::newRow("beyond full") << 7.0 << 200.0;
    }

    void barFills()
    {
        QFETCH(double, value);
        QFETCH(qreal, width);
        QCOMPARE(Intelligence::barFillWidth(value, 200), width);
    }

    void barSweeps()
    {
        const auto start = Intelligence::barSweep(0, 200);
        QCOMPARE(start.width, 70.0);
        QCOMPARE(start.x, -70.0); // enters from beyond the leading edge
        const auto middle = Intelligence::barSweep(800, 200);
        QCOMPARE(middle.x, 0.5 * 270 - 70);
        QCOMPARE(Intelligence::barSweep(1600 * 7 + 800, 200).x, middle.x);
        QCOMPARE(Intelligence::barSweep(0, 50).width, 17.5);
    }

    void ringsLetClicksThroughAndRestWhenStill()
    {
        bool reduce = false;
        IntelligenceRing ring(GlassShape::roundedRect(12), 2, true);
        ring.setReduceMotionSource([&] { return reduce; });
        QVERIFY(ring.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(ring.isAnimating());
        reduce = true;
        ring.setReduceMotionSource([&] { return reduce; });
        QVERIFY(!ring.isAnimating());
        reduce = false;
        ring.setReduceMotionSource([&] { return reduce; });
        ring.setTurning(false);
        QVERIFY(!ring.isAnimating());
        ring.resize(80, 40);
        QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        ring.render(&image);
        QVERIFY(qAlpha(image.pixel(40, 1)) > 100); // the ring along the border
        QVERIFY(qAlpha(image.pixel(40, 20)) == 0); // nothing inside
    }

    void barsAnimateKnownValuesAndSweepOtherwise()
    {
        IntelligenceBar bar;
        QCOMPARE(bar.height(), 4);
        bar.setValue(0.2);
        QCOMPARE(bar.displayedValue(), 0.2);
        bar.setValue(0.6);
        QCOMPARE(bar.value(), std::optional<double>(0.6));
        QVERIFY(bar.displayedValue() < 0.6);
        QTRY_COMPARE(bar.displayedValue(), 0.6);
        bar.setValue(std::nullopt);
        QVERIFY(!bar.value());
    }
};

QTEST_MAIN(DesignKitTest)
#include "tst_designkit.moc"
