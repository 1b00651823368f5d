#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Support/IsolatedEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

class PreferencesStoreTest : public QObject
{
    Q_OBJECT

private:
    QString path() const { return m_env->configHome() + QLatin1String("/com.quillmoor.framewright/preferences.json"); }
    std::unique_ptr<IsolatedEnvironment> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<IsolatedEnvironment>(); }
    void cleanup()
    {
        AtomicFile::setBeforeRenameHookForTesting({});
        m_env.reset();
    }

    void standardPathFollowsXdgConfigHome() { QCOMPARE(PreferencesStore::standardFilePath(), path()); }

    void valuesRoundTripWithTheirTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("storedType");
        QTest::newRow("true") << QVariant(true) << int(QMetaType::Bool);
        QTest::newRow("false") << QVariant(false) << int(QMetaType::Bool);
        QTest::newRow("int becomes integer") << QVariant(int(7)) << int(QMetaType::LongLong);
        QTest::newRow("huge integer") << QVariant(qint64(9007199254740993LL)) << int(QMetaType::LongLong);
        QTest::newRow("negative integer") << QVariant(qint64(-42)) << int(QMetaType::LongLong);
        QTest::newRow("whole real stays real") << QVariant(2.0) << int(QMetaType::Double);
        QTest::newRow("real") << QVariant(0.125) << int(QMetaType::Double);
        QTest::newRow("text that looks like a Boolean") << QVariant(QStringLiteral("true")) << int(QMetaType::QString);
        QTest::newRow("text with unicode") << QVariant(QStringLiteral("Größe 🎉")) << int(QMetaType::QString);
        QTest::newRow("data") << QVariant(QByteArray("\x00\x01\xff{}", 5)) << int(QMetaType::QByteArray);
        QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC))
                              << int(QMetaType::QDateTime);
        QTest::newRow("array of mixed") << QVariant(QVariantList { true, qint64(1), 1.5, QStringLiteral("x"),
            QVariantList {} }) << int(QMetaType::QVariantList);
        QTest::newRow("dictionary") << QVariant(QVariantMap {
            { QStringLiteral("a"), qint64(1) }, { QStringLiteral("b"), QVariantMap { { QStringLiteral("c"), 0.5 } } } })
                                    << int(QMetaType::QVariantMap);
    }

    void valuesRoundTripWithTheirTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(int, storedType);
        {
            PreferencesStore store(path());
            QVERIFY2(store.set(QStringLiteral("key"), value), qPrintable(store.lastError()));
        }
        PreferencesStore reloaded(path());
        const QVariant read = reloaded.value(QStringLiteral("key"));
        QCOMPARE(read.metaType().id(), storedType);
        if (storedType == QMetaType::LongLong)
            QCOMPARE(read.toLongLong(), value.toLongLong());
        else
            QCOMPARE(read, value);
    }

    void nonFiniteRealsSurvive()
    {
        {
            PreferencesStore store(path());
            QVERIFY(store.set(
                QVariantMap { { QStringLiteral("inf"), HUGE_VAL }, { QStringLiteral("nan"), std::nan("") } }));
        }
        PreferencesStore reloaded(path());
        QVERIFY(std::isinf(reloaded.value(QStringLiteral("inf")).toDouble()));
        QVERIFY(std::isnan(reloaded.value(QStringLiteral("nan")).toDouble()));
    }

    void unsupportedTypeIsRefusedAndChangesNothing()
    {
        PreferencesStore store(path());
        QVERIFY(!store.set(QStringLiteral("point"), QVariant(QPointF(1, 2))));
        QVERIFY(!store.value(QStringLiteral("point")).isValid());
        QVERIFY(!QFile::exists(path()));
    }

    void registeredDefaultIsReadUntilReplacedAndAfterRemoval()
    {
        PreferencesStore store(path());
        store.registerDefaults({ { QStringLiteral("sounds"), true } });
        QCOMPARE(store.value(QStringLiteral("sounds")), QVariant(true));
        QVERIFY(store.persistentValues().isEmpty());

        QVERIFY(store.set(QStringLiteral("sounds"), false));
        QCOMPARE(store.value(QStringLiteral("sounds")), QVariant(false));
        QCOMPARE(store.completeView().value(QStringLiteral("sounds")), QVariant(false));
        QCOMPARE(store.persistentValue(QStringLiteral("sounds")), QVariant(false));

        QVERIFY(store.remove(QStringLiteral("sounds")));
        QCOMPARE(store.value(QStringLiteral("sounds")), QVariant(true));
        QVERIFY(!store.persistentValue(QStringLiteral("sounds")).isValid());

        // Registration is not persisted: a new process sees only what was set.
        PreferencesStore reloaded(path());
        QVERIFY(!reloaded.value(QStringLiteral("sounds")).isValid());
    }

    void changeSignalNamesChangedKeysOnly()
    {
        PreferencesStore store(path());
        QSignalSpy spy(&store, &PreferencesStore::valuesChanged);
        QVERIFY(store.set(QStringLiteral("a"), qint64(1)));
        QVERIFY(store.set(QStringLiteral("a"), qint64(1))); // same value: no signal
        QVERIFY(store.set(QStringLiteral("a"), 1.0)); // same number, other type: a change
        QVERIFY(store.remove(QStringLiteral("missing"))); // nothing to remove: no signal
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toStringList(), QStringList { QStringLiteral("a") });
    }

    void damagedFileIsKeptAsideAndStoreStartsEmpty()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ \"format\": \"lumatrope-preferences\", \"values\": { \"a\": {\"bool\": ");
        file.close();

        PreferencesStore store(path());
        QVERIFY(store.persistentValues().isEmpty());
        QVERIFY(!store.damagedFileMovedTo().isEmpty());
        QFile aside(store.damagedFileMovedTo());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY(aside.readAll().startsWith("{ \"format\""));
        QVERIFY(!QFile::exists(path()));

        QVERIFY(store.set(QStringLiteral("b"), true));
        PreferencesStore reloaded(path());
        QVERIFY(reloaded.damagedFileMovedTo().isEmpty());
        QCOMPARE(reloaded.value(QStringLiteral("b")), QVariant(true));
    }

    void badlyTypedValueMakesTheFileDamaged()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"format":"lumatrope-preferences","version":1,"values":{"a":{"integer":1.5}}})");
        file.close();
        PreferencesStore store(path());
        QVERIFY(!store.damagedFileMovedTo().isEmpty());
    }

    void interruptedWriteLeavesOldFileIntact()
    {
        {
            PreferencesStore store(path());
            QVERIFY(store.set(QStringLiteral("kept"), QStringLiteral("old")));
        }
        QFile before(path());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray oldBytes = before.readAll();
        before.close();

        AtomicFile::setBeforeRenameHookForTesting([](const QString &) { return false; });
        {
            PreferencesStore store(path());
            QVERIFY(!store.set(QStringLiteral("kept"), QStringLiteral("new")));
            QVERIFY(!store.lastError().isEmpty());
        }
        AtomicFile::setBeforeRenameHookForTesting({});

        QFile after(path());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), oldBytes);
        PreferencesStore reloaded(path());
        QCOMPARE(reloaded.value(QStringLiteral("kept")), QVariant(QStringLiteral("old")));
    }
};

QTEST_GUILESS_MAIN(PreferencesStoreTest)
#include "tst_preferencesstore.moc"
