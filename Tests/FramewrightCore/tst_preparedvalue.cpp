#include "FramewrightCore/Concurrency/PreparedValue.h"

#include <QString>
#include <QTest>

#include <functional>

class PreparedValueTest : public QObject
{
    Q_OBJECT

private:
    // A preparation that answers only when the test says so.
    struct Later
    {
        std::function<void(QString)> answer;
        PreparedValue<QString>::Prepare prepare()
        {
            return [this](std::function<void(QString)> done) { answer = std::move(done); };
        }
    };

private Q_SLOTS:
    void anAnswerBeforeTheUseIsKept()
    {
        PreparedValue<QString> value;
        Later later;
        value.start(later.prepare());
        QVERIFY(value.started() && !value.ready());
        later.answer(QStringLiteral("file"));
        QVERIFY(value.ready());
        QStringList used;
        QVERIFY(value.whenReady([&](const QString &v) { used.append(v); }));
        QCOMPARE(used, QStringList { QStringLiteral("file") });
    }

    void aUseBeforeTheAnswerWaitsForIt()
    {
        PreparedValue<QString> value;
        Later later;
        value.start(later.prepare());
        QStringList used;
        value.whenReady([&](const QString &v) { used.append(QStringLiteral("first ") + v); });
        // A later wait replaces the earlier: one drag starts, not two.
        value.whenReady([&](const QString &v) { used.append(QStringLiteral("second ") + v); });
        QVERIFY(used.isEmpty());
        later.answer(QStringLiteral("file"));
        QCOMPARE(used, QStringList { QStringLiteral("second file") });
        // A second answer of the same start changes nothing.
        later.answer(QStringLiteral("other"));
        QCOMPARE(used.size(), 1);
        value.whenReady([&](const QString &v) { used.append(v); });
        QCOMPARE(used.last(), QStringLiteral("file"));
    }

    void anAnswerToAnEarlierStartOrAfterAResetIsDropped()
    {
        PreparedValue<QString> value;
        Later first, second;
        QStringList used;
        value.start(first.prepare());
        value.whenReady([&](const QString &v) { used.append(v); });
        value.start(second.prepare());
        first.answer(QStringLiteral("stale"));
        QVERIFY(!value.ready());
        QVERIFY(used.isEmpty());
        second.answer(QStringLiteral("fresh"));
        QVERIFY(value.ready());
        QVERIFY(used.isEmpty());

        Later third;
        value.start(third.prepare());
        value.whenReady([&](const QString &v) { used.append(v); });
        value.reset();
        QVERIFY(!value.started());
        third.answer(QStringLiteral("late"));
        QVERIFY(used.isEmpty());
        QVERIFY(!value.whenReady([&](const QString &v) { used.append(v); }));
    }

    void anAnswerAfterTheHolderIsGoneIsDropped()
    {
        Later later;
        bool used = false;
        {
            PreparedValue<QString> value;
            value.start(later.prepare());
            value.whenReady([&](const QString &) { used = true; });
        }
        later.answer(QStringLiteral("file"));
        QVERIFY(!used);
    }

    void nothingToPrepareIsReadyAtOnceWithTheEmptyValue()
    {
        PreparedValue<QString> value;
        value.start({});
        QVERIFY(value.ready());
        QString got = QStringLiteral("unset");
        value.whenReady([&](const QString &v) { got = v; });
        QVERIFY(got.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PreparedValueTest)
#include "tst_preparedvalue.moc"
