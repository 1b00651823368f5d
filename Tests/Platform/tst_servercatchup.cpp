#include "Platform/X11/ServerCatchUp.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

// Without an X server there is nothing to catch up with: the work still waits for a later turn of the
// event loop, runs once, and not at all for a context that went meanwhile.
class ServerCatchUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutXTheWorkRunsOnALaterTurn()
    {
        QObject context;
        int runs = 0;
        ServerCatchUp::then(&context, [&] { ++runs; });
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(20);
        QCOMPARE(runs, 1);
        QVERIFY(context.children().isEmpty());
    }

    void aGoneContextRunsNothing()
    {
        auto gone = std::make_unique<QObject>();
        bool ran = false;
        ServerCatchUp::then(gone.get(), [&] { ran = true; });
        gone.reset();
        QObject context;
        bool later = false;
        ServerCatchUp::then(&context, [&] { later = true; });
        QTRY_VERIFY(later);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(ServerCatchUpTest)
#include "tst_servercatchup.moc"
