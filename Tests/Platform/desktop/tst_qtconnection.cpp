#include "Platform/X11/QtConnection.h"

#include <QGuiApplication>
#include <QTest>

// Atoms asked again come from what the connection learnt, mixed with new ones in any order, and
// always as the server names them.
class QtConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void atomsAskedAgainAnswerAlike()
    {
        const QList<quint32> first = QtConnection::atoms({ "WM_STATE", "_LUMATROPE_TEST_ONE" });
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0] && first[1]);
        const QList<quint32> mixed = QtConnection::atoms({ "_LUMATROPE_TEST_TWO", "_LUMATROPE_TEST_ONE", "WM_STATE" });
        QCOMPARE(mixed.size(), 3);
        QVERIFY(mixed[0] && mixed[0] != first[1]);
        QCOMPARE(mixed[1], first[1]);
        QCOMPARE(mixed[2], first[0]);
        QCOMPARE(QtConnection::atom("_LUMATROPE_TEST_TWO"), mixed[0]);
        QCOMPARE(QtConnection::atomName(mixed[0]), QByteArray("_LUMATROPE_TEST_TWO"));
        QCOMPARE(QtConnection::atomName(first[0]), QByteArray("WM_STATE"));
    }
};

QTEST_MAIN(QtConnectionTest)
#include "tst_qtconnection.moc"
