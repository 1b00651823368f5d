// What a run of `xdotool search` says: windows, "no window", or a failed search that must not be read
// as "no window" (a wait for a window to go would pass while it is still there).

#include "Support/WindowSearch.h"

#include <QTest>

class WindowSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneRun_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("windows");
        const QByteArray badWindow = "X Error of failed request:  BadWindow (invalid Window parameter)\n"
                                     "  Major opcode of failed request:  20 (X_GetProperty)\n";
        QTest::newRow("windows") << false << 0 << QByteArray("4194310\n4194318\n") << QByteArray() << true
                                 << QStringList { QStringLiteral("4194310"), QStringLiteral("4194318") };
        QTest::newRow("no window") << false << 1 << QByteArray() << QByteArray() << true << QStringList();
        QTest::newRow("a window gone during the walk")
            << false << 1 << QByteArray() << badWindow << false << QStringList();
        QTest::newRow("some windows, then an error")
            << false << 1 << QByteArray("4194310\n") << badWindow << false << QStringList();
        QTest::newRow("no display") << false << 1 << QByteArray() << QByteArray("Error: Can't open display: :99\n")
                                    << false << QStringList();
        QTest::newRow("crashed") << true << 0 << QByteArray() << QByteArray() << false << QStringList();
        QTest::newRow("other output") << false << 0 << QByteArray("Usage: search\n") << QByteArray() << false
                                      << QStringList();
        QTest::newRow("other exit code") << false << 2 << QByteArray() << QByteArray() << false << QStringList();
    }
    void readsOneRun()
    {
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(bool, answered);
        QFETCH(QStringList, windows);
        QString error;
        const std::optional<QStringList> read
            = WindowSearch::read(crashed ? QProcess::CrashExit : QProcess::NormalExit, exitCode, out, err, &error);
        QCOMPARE(read.has_value(), answered);
        if (read)
            QCOMPARE(*read, windows);
        else
            QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(WindowSearchTest)
#include "tst_windowsearch.moc"
