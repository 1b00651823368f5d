#include "FramewrightCore/Concurrency/LaterTurn.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

// Works put off to a later turn: one a turn, in order, and none for a context that is gone.
class LaterTurnTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void worksAskedTogetherRunInTurnsOfTheirOwn()
    {
        QStringList ran;
        QObject context;
        onLaterTurn(&context, [&] {
            ran << QStringLiteral("first");
            // Delivered on the next turn: it comes before the second work only if that one waits
            // for a turn of its own.
            QMetaObject::invokeMethod(
                &context, [&] { ran << QStringLiteral("posted"); }, Qt::QueuedConnection);
        });
        onLaterTurn(&context, [&] { ran << QStringLiteral("second"); });
        // Both fall due while the thread is busy, as they do behind a long paint.
        QThread::msleep(5);
        QVERIFY(QTest::qWaitFor([&] { return ran.size() == 3; }, 2000));
        QCOMPARE(ran, (QStringList { QStringLiteral("first"), QStringLiteral("posted"), QStringLiteral("second") }));
    }

    void worksRunInTheOrderAskedForAndLaterAsksQueueBehind()
    {
        QStringList ran;
        QObject context;
        onLaterTurn(&context, [&] {
            ran << QStringLiteral("a");
            onLaterTurn(&context, [&] { ran << QStringLiteral("d"); });
        });
        onLaterTurn(&context, [&] { ran << QStringLiteral("b"); });
        onLaterTurn(&context, [&] { ran << QStringLiteral("c"); });
        QVERIFY(QTest::qWaitFor([&] { return ran.size() == 4; }, 2000));
        QCOMPARE(ran.join(QString()), QStringLiteral("abcd"));
    }

    void aWorkWhoseContextIsGoneNeverRuns()
    {
        QStringList ran;
        QObject kept;
        auto gone = std::make_unique<QObject>();
        onLaterTurn(gone.get(), [&] { ran << QStringLiteral("gone"); });
        onLaterTurn(&kept, [&] { ran << QStringLiteral("kept"); });
        gone.reset();
        QVERIFY(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 2000));
        QTest::qWait(20);
        QCOMPARE(ran, QStringList { QStringLiteral("kept") });
    }

    void objectsAreDeletedOneATurn()
    {
        QList<QPointer<QObject>> objects { new QObject, new QObject, new QObject };
        QPointer<QObject> deletedElsewhere = objects[1];
        const QList<QPointer<QObject>> watched = objects;
        deleteOnLaterTurns(objects);
        delete deletedElsewhere.data();
        QVERIFY(QTest::qWaitFor([&] { return !watched[0] && !watched[2]; }, 2000));
    }

    // Taken down later: none goes before the delay, all go after it.
    void deletesAfterADelay()
    {
        QList<QPointer<QObject>> objects { new QObject, new QObject };
        const QList<QPointer<QObject>> watched = objects;
        QElapsedTimer clock;
        clock.start();
        deleteOnLaterTurns(objects, 300);
        QVERIFY(QTest::qWaitFor([&] { return !watched[0]; }, 3000));
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY(QTest::qWaitFor([&] { return !watched[1]; }, 2000));
    }

    // Nothing waiting is left behind when the application quits, the event loop that would have
    // deleted it being over. Last: it ends an event loop.
    void whatWaitsGoesAtTheQuit()
    {
        QList<QPointer<QObject>> later { new QObject, new QObject };
        QList<QPointer<QObject>> soon { new QObject, new QObject };
        const QList<QPointer<QObject>> watched = later + soon;
        deleteOnLaterTurns(later, 60000);
        deleteOnLaterTurns(soon);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        for (const QPointer<QObject> &object : watched)
            QVERIFY(!object);
        // The next asked for still go.
        QPointer<QObject> after = new QObject;
        deleteOnLaterTurns(QList<QPointer<QObject>> { after });
        QVERIFY(QTest::qWaitFor([&] { return !after; }, 2000));
    }
};

QTEST_GUILESS_MAIN(LaterTurnTest)
#include "tst_laterturn.moc"
