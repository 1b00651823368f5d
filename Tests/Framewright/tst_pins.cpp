#include "Framewright/Pins/PinBoard.h"
#include "Framewright/Pins/PinGeometry.h"
#include "Framewright/Pins/PinModel.h"
#include "Framewright/Pins/PinStrip.h"
#include "Framewright/Pins/PinStripMath.h"
#include "Framewright/Pins/PinWindow.h"
#include "Framewright/QuickAccess/TextToastView.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

// The arithmetic of pins and their strip, and the texts of the recognised-text toast.
class PinsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startFrame_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("open");
        QTest::addColumn<QRect>("expected");
        const QRect area(0, 0, 1000, 1000);
        QTest::newRow("point size, centred") << QSize(800, 600) << 2.0 << 0 << QRect(300, 350, 400, 300);
        QTest::newRow("three open cascade 72 right and down")
            << QSize(800, 600) << 2.0 << 3 << QRect(372, 422, 400, 300);
        QTest::newRow("the ninth starts over") << QSize(800, 600) << 2.0 << 8 << QRect(300, 350, 400, 300);
        QTest::newRow("wide capture bound by 0.6 of the width")
            << QSize(2000, 500) << 1.0 << 0 << QRect(200, 425, 600, 150);
        QTest::newRow("tall capture bound by 0.6 of the height")
            << QSize(500, 2000) << 1.0 << 0 << QRect(425, 200, 150, 600);
        Q_UNUSED(area);
    }

    void startFrame()
    {
        QFETCH(QSize, pixels);
        QFETCH(qreal, ratio);
        QFETCH(int, open);
        QFETCH(QRect, expected);
        QCOMPARE(PinGeometry::startFrame(pixels, ratio, QRect(0, 0, 1000, 1000), open), expected);
    }

    void startFrameKeepsToAnOffsetArea()
    {
        // A second screen to the right: centred on its own available area.
        QCOMPARE(
            PinGeometry::startFrame(QSize(200, 100), 1.0, QRect(1920, 30, 1000, 800), 0), QRect(2320, 380, 200, 100));
    }

    void sizeLimits_data()
    {
        QTest::addColumn<qreal>("proposed");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("square minimum 80") << 10.0 << 1.0 << QSizeF(80, 80);
        QTest::newRow("four to one minimum 192 by 48") << 10.0 << 4.0 << QSizeF(192, 48);
        QTest::newRow("never wider than the area") << 5000.0 << 1.0 << QSizeF(800, 800);
        QTest::newRow("a tall image: the height binds") << 5000.0 << 0.5 << QSizeF(400, 800);
        QTest::newRow("within") << 300.0 << 2.0 << QSizeF(300, 150);
    }

    void sizeLimits()
    {
        QFETCH(qreal, proposed);
        QFETCH(double, aspect);
        QFETCH(QSizeF, expected);
        QCOMPARE(PinGeometry::limitedSize(proposed, aspect, QSizeF(1000, 800)), expected);
    }

    void theAreaWinsOverTheMinimum() { QCOMPARE(PinGeometry::limitedSize(10, 1, QSizeF(50, 50)), QSizeF(50, 50)); }

    void zoom_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<QRect>("expected");
        // A 400 × 300 pin at 100, 100; the pointer a quarter across and half down.
        QTest::newRow("one line notch grows 10 %") << 1.0 << false << QRect(90, 85, 440, 330);
        QTest::newRow("one precise unit grows 1 %") << 1.0 << true << QRect(99, 99, 404, 303);
        QTest::newRow("-100 on a line wheel gives the minimum") << -100.0 << false << QRect(180, 220, 80, 60);
    }

    void zoom()
    {
        QFETCH(double, delta);
        QFETCH(bool, precise);
        QFETCH(QRect, expected);
        const QRect frame(100, 100, 400, 300);
        QCOMPARE(
            PinGeometry::zoomed(frame, delta, precise, QPointF(200, 250), 4.0 / 3.0, QSizeF(1920, 1080)), expected);
    }

    void edgeResize_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRect>("expected");
        // A 400 × 200 pin at 100, 100.
        QTest::newRow("right band, left edge stays")
            << QPointF(398, 100) << QPointF(100, 40) << QRect(100, 75, 500, 250);
        QTest::newRow("left band, right edge stays") << QPointF(2, 100) << QPointF(100, 0) << QRect(200, 125, 300, 150);
        QTest::newRow("bottom band, top edge stays") << QPointF(200, 198) << QPointF(0, 50) << QRect(50, 100, 500, 250);
        QTest::newRow("top band, bottom edge stays") << QPointF(200, 2) << QPointF(0, 50) << QRect(150, 150, 300, 150);
        QTest::newRow("bottom-right corner follows the width only")
            << QPointF(398, 198) << QPointF(40, 500) << QRect(100, 100, 440, 220);
        QTest::newRow("top-left corner keeps the bottom-right")
            << QPointF(2, 2) << QPointF(-40, 500) << QRect(60, 80, 440, 220);
        QTest::newRow("never below the minimum") << QPointF(398, 100) << QPointF(-1000, 0) << QRect(100, 176, 96, 48);
    }

    void edgeResize()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, delta);
        QFETCH(QRect, expected);
        QCOMPARE(PinGeometry::resized(QRect(100, 100, 400, 200), press, delta, 2.0, QSizeF(1920, 1080)), expected);
    }

    void edgeBand()
    {
        const QSizeF size(200, 100);
        QVERIFY(PinGeometry::inEdgeBand(QPointF(5.9, 50), size));
        QVERIFY(!PinGeometry::inEdgeBand(QPointF(6, 50), size));
        QVERIFY(!PinGeometry::inEdgeBand(QPointF(194, 94), size));
        QVERIFY(PinGeometry::inEdgeBand(QPointF(100, 94.5), size));
    }

    void scrub_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<double>("expected");
        QTest::newRow("30 right from 40") << 40.0 << QPointF(30, 0) << 0.70;
        QTest::newRow("70 left from 70") << 70.0 << QPointF(-70, 0) << 0.0;
        QTest::newRow("10 up from 95") << 95.0 << QPointF(0, -10) << 1.0;
        QTest::newRow("diagonal right and down leaves it") << 50.0 << QPointF(20, 20) << 0.50;
    }

    void scrub()
    {
        QFETCH(double, start);
        QFETCH(QPointF, translation);
        QFETCH(double, expected);
        QCOMPARE(PinStripMath::scrubbed(start, translation), expected);
    }

    void slider()
    {
        // A 120-wide slider: its track is 100.
        QCOMPARE(PinStripMath::sliderValue(10, 120), 0.0);
        QCOMPARE(PinStripMath::sliderValue(-5, 120), 0.0);
        QCOMPARE(PinStripMath::sliderValue(110, 120), 1.0);
        QCOMPARE(PinStripMath::sliderValue(300, 120), 1.0);
        QCOMPARE(PinStripMath::sliderValue(43.4, 120), 0.33);
        QCOMPARE(PinStripMath::percent(0.5), 50);
        QCOMPARE(PinStripMath::percent(0.005), 1);
    }

    void modelClampsAndKeepsAClearPinsStrip()
    {
        PinModel model;
        QSignalSpy changed(&model, &PinModel::changed);
        model.setOpacity(1.5);
        QCOMPARE(model.opacity(), 1.0);
        QCOMPARE(changed.count(), 0);
        model.setOpacity(-0.2);
        QCOMPARE(model.opacity(), 0.0);
        QVERIFY(model.showsStrip());
        model.setOpacity(0.01);
        QVERIFY(!model.showsStrip());
        model.setAdjustingOpacity(true);
        QVERIFY(model.showsStrip());
    }

    void stripFitsItsOpacityControlToTheWidth()
    {
        PinModel model;
        PinStrip strip(model);
        strip.resize(600, 32);
        QCOMPARE(strip.opacityLayout(), 0);
        const int full = [] {
            for (int width = 400; width > 0; --width) {
                if (PinStrip::layoutFor(width) != 0)
                    return width + 1;
            }
            return 0;
        }();
        QVERIFY(full > 64);
        QCOMPARE(PinStrip::layoutFor(full - 1), 1);
        QCOMPARE(PinStrip::layoutFor(20), 2);
        model.setLocked(true);
        QCOMPARE(strip.findChildren<PinStripButton *>().at(2)->toolTip(), QStringLiteral("Unlock Position"));
    }

    void theBoardConvertsAGivenFrameOnceAndKeepsItsPins()
    {
        PinBoard board;
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        // y upward from the primary display's lower-left corner.
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        PinWindow *given = board.show(image, QRect(100, 100, 200, 100));
        QCOMPARE(given->geometry(), QRect(100, primary.height() - 200, 200, 100));
        PinWindow *placed = board.show(image, std::nullopt);
        QCOMPARE(board.pinCount(), 2);
        board.setAllHidden(true);
        QVERIFY(board.allHidden());
        QVERIFY(!given->isVisible() && !placed->isVisible());
        // A new pin shows the hidden ones again.
        board.show(image, std::nullopt);
        QVERIFY(!board.allHidden());
        QVERIFY(given->isVisible() && placed->isVisible());
        given->close();
        QCOMPARE(board.pinCount(), 2);
        board.closeAll();
        QCOMPARE(board.pinCount(), 0);
    }

    void copyPutsTheFullSizeImageOnTheClipboard()
    {
        QImage image(900, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        PinWindow pin(image, QRect(0, 0, 90, 30));
        pin.setOpacity(0.2);
        pin.copy();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(900, 300));
    }

    // The wheel zooms a pin with Alt, or with Ctrl where the window manager keeps Alt with the wheel for
    // itself; without either, or on a locked pin, the wheel passes on.
    void theWheelZoomsWithAltOrCtrl_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("alone") << Qt::KeyboardModifiers() << false << false;
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << false << true;
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << false << true;
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << false;
        QTest::newRow("Ctrl, locked") << Qt::KeyboardModifiers(Qt::ControlModifier) << true << false;
    }

    void theWheelZoomsWithAltOrCtrl()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, locked);
        QFETCH(bool, zooms);
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        PinWindow pin(image, QRect(100, 100, 200, 150));
        pin.model().setLocked(locked);
        const QRect before = pin.geometry();
        const QPointF inside(100, 75);
        QWheelEvent wheel(inside, pin.mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&pin, &wheel);
        QCOMPARE(wheel.isAccepted(), zooms);
        QCOMPARE(pin.geometry().width() > before.width(), zooms);
    }

    // Closing passes the keyboard on, maybe to another pin: a held key closes one pin per press.
    void theCloseKeysCloseOncePerPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void theCloseKeysCloseOncePerPress()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QImage image(90, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        PinWindow pin(image, QRect(0, 0, 90, 30));
        pin.show();
        QSignalSpy closed(&pin, &PinWindow::closed);
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QApplication::sendEvent(&pin, &repeat);
        QVERIFY(repeat.isAccepted());
        QCOMPARE(closed.size(), 0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(&pin, &press);
        QCOMPARE(closed.size(), 1);
    }

    void toastTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("offersShow");
        QTest::newRow("empty") << QString() << "No text found"
                               << "Try a larger area with clearer text." << QString() << false;
        QTest::newRow("spaces only") << "   "
                                     << "Text copied" << QString::fromUtf8("0 lines \u00b7 3 characters") << QString()
                                     << true;
        QTest::newRow("two lines") << "  Invoice 4711 \n\nTotal"
                                   << "Text copied" << QString::fromUtf8("2 lines \u00b7 22 characters")
                                   << "Invoice 4711" << true;
        QTest::newRow("a family emoji is one character")
            << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467") << "Text copied"
            << QString::fromUtf8("1 line \u00b7 1 character")
            << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467") << true;
    }

    void toastTexts()
    {
        QFETCH(QString, text);
        const TextToastView view(text);
        QTEST(view.title(), "title");
        QTEST(view.detail(), "detail");
        QTEST(view.firstLine(), "firstLine");
        QTEST(view.offersShow(), "offersShow");
    }
};

QTEST_MAIN(PinsTest)
#include "tst_pins.moc"
