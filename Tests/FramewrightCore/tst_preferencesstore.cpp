#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Support/IsolatedEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <sys/stat.h>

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

    void unreadableValueIsLeftOutAndTheRestKept_data()
    {
        QTest::addColumn<QByteArray>("unreadable");
        QTest::newRow("unknown type") << QByteArray(R"({"colour":"red"})");
        QTest::newRow("integer with a fraction") << QByteArray(R"({"integer":1.5})");
        QTest::newRow("bad element in an array") << QByteArray(R"({"array":[{"bool":true},{"text":3}]})");
        QTest::newRow("untagged") << QByteArray("42");
    }

    void unreadableValueIsLeftOutAndTheRestKept()
    {
        QFETCH(QByteArray, unreadable);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        const QByteArray original
            = R"({"format":"lumatrope-preferences","version":1,"values":{"a":{"integer":7},"odd":)" + unreadable
            + R"(,"z":{"text":"kept"}}})";
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }

        PreferencesStore store(path());
        QVERIFY(store.damagedFileMovedTo().isEmpty());
        QCOMPARE(store.persistentValues(),
            (QVariantMap { { QStringLiteral("a"), qint64(7) }, { QStringLiteral("z"), QStringLiteral("kept") } }));
        QCOMPARE(store.skippedKeys(), QStringList { QStringLiteral("odd") });
        // The file as it was stays readable for the user, since the next write leaves the value out.
        QFile copy(store.skippedValuesKeptIn());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original);

        // Reported once: after a write the file holds only what this version reads.
        QVERIFY(store.set(QStringLiteral("b"), true));
        PreferencesStore reloaded(path());
        QVERIFY(reloaded.skippedKeys().isEmpty());
        QVERIFY(reloaded.skippedValuesKeptIn().isEmpty());
        QCOMPARE(reloaded.value(QStringLiteral("a")), QVariant(qint64(7)));
        QCOMPARE(reloaded.value(QStringLiteral("b")), QVariant(true));
    }

    void theKeptCopyOfAPrivateFileIsPrivate()
    {
        // The settings may be private; the copy that keeps what this version cannot read is as private.
        const mode_t umaskBefore = ::umask(022);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"format":"lumatrope-preferences","version":1,"values":{"odd":42}})");
        }
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0600) == 0);
        PreferencesStore store(path());
        ::umask(umaskBefore);
        QVERIFY(!store.skippedValuesKeptIn().isEmpty());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(store.skippedValuesKeptIn()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void settingsFileThatIsNoFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << QStringLiteral("pipe");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    }

    void settingsFileThatIsNoFileIsLeftAlone()
    {
        // A pipe would hang the start for ever, /dev/zero would fill the memory.
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        const QByteArray name = QFile::encodeName(path());
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);

        PreferencesStore store(path());
        QVERIFY(store.persistentValues().isEmpty());
        QVERIFY2(store.lastError().contains(QLatin1String("not a regular file")), qPrintable(store.lastError()));
        QVERIFY(store.damagedFileMovedTo().isEmpty());
        // What the user put there is not ours to replace.
        QVERIFY(!store.set(QStringLiteral("a"), true));
        QCOMPARE(store.value(QStringLiteral("a")), QVariant(true));
        struct stat info = {};
        QCOMPARE(::lstat(name.constData(), &info), 0);
        QVERIFY(kind == u"pipe" ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
    }

    void rewriteKeepsThePrivateMode()
    {
        {
            PreferencesStore store(path());
            QVERIFY(store.set(QStringLiteral("a"), true));
        }
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
        PreferencesStore store(path());
        QVERIFY(store.set(QStringLiteral("a"), false));
        // Owner, group and others (the "user" bits repeat the owner's for the file's owner).
        QCOMPARE(QFile::permissions(path()) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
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
