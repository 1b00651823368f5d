/*
 * Runs CountdownController in real time and checks its panel, its outline and its signals. A
 * countdown ends with a single finished signal, carrying true when the count ran out and false
 * when it was cancelled, whether by key, button or owner. The spies are connected before start(),
 * because a countdown of zero seconds finishes inside that call.
 */
#include "Framewright/Capture/CountdownController.h"
#include "Framewright/Capture/CountdownView.h"
#include "Platform/Capture/CapturePlatform.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

class CountdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsDownThenCompletesOnce()
    {
        CountdownController countdown(CapturePlatform::session());
        QSignalSpy remaining(&countdown, &CountdownController::remainingChanged);
        QSignalSpy finished(&countdown, &CountdownController::finished);
        countdown.start(2, QRectF(100, 100, 400, 300));
        QVERIFY(countdown.isRunning());
        QVERIFY(countdown.panel() && countdown.panel()->isVisible());
        QVERIFY(countdown.outline() && countdown.outline()->isVisible());
        // The number circle is centred on the area; the outline surrounds it without covering it.
        const QRect panel = countdown.panel()->geometry();
        // The area starts at 100 and is 400 wide, so its centre is at 300; one unit is allowed for
        // rounding.
        QVERIFY(qAbs(QRectF(panel).center().x() - 300) <= 1);
        QVERIFY(countdown.outline()->geometry().contains(QRect(100, 100, 400, 300)));
        // A mask is in the widget's own coordinates, so the outline's position is taken off the
        // area's centre, (300, 250).
        QVERIFY(!countdown.outline()->mask().contains(
            QPoint(300 - countdown.outline()->x(), 250 - countdown.outline()->y())));
        QCOMPARE(static_cast<CountdownView *>(countdown.panel()->rootView())->number(), QStringLiteral("2"));

        QVERIFY(finished.wait(4000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        // Counting from 2 gives two signals, the second with 1. Reaching zero is reported by
        // finished alone.
        QCOMPARE(remaining.size(), 2);
        QCOMPARE(remaining.at(1).first().toInt(), 1);
        QVERIFY(!countdown.isRunning());
        // The windows may go a little after the signal, so this is retried.
        QTRY_VERIFY(!countdown.panel() && !countdown.outline());
        // Finishing a countdown that is already over must not emit a second time.
        countdown.finish(false);
        QCOMPARE(finished.size(), 1);
    }

    void zeroSecondsCompleteAtOnce()
    {
        CountdownController countdown(CapturePlatform::session());
        QSignalSpy finished(&countdown, &CountdownController::finished);
        countdown.start(0, QRectF(0, 0, 100, 100));
        // Checked without waiting: the signal has to come from within start().
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    void cancelling_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("owner") << "owner";
    }
    void cancelling()
    {
        QFETCH(QString, way);
        CountdownController countdown(CapturePlatform::session());
        QSignalSpy finished(&countdown, &CountdownController::finished);
        countdown.start(5, QRectF(0, 0, 300, 300));
        if (way == QLatin1String("escape")) {
            QTest::keyClick(countdown.panel(), Qt::Key_Escape);
        } else if (way == QLatin1String("button")) {
            auto *button = countdown.panel()->findChild<QAbstractButton *>();
            QVERIFY(button);
            button->click();
        } else {
            // The owner cancels through the same finish() call, with false for not completed.
            countdown.finish(false);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        // The count stops: nothing more arrives.
        QTest::qWait(1200);
        // The wait of 1200 ms is longer than one second of the count, so a timer left running
        // would have had time to tick.
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_MAIN(CountdownTest)
#include "tst_countdown.moc"
