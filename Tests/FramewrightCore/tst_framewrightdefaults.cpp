/*
 * Checks what FramewrightDefaults::registerDefaults does to a PreferencesStore at start. It
 * registers the default values, which are not written to disk, and it repairs or renames stored
 * values from older keys, which are. Each test works on a preferences file in its own temporary
 * environment, and the migration test opens that file several times to tell what is on disk from
 * what is in memory. Stored values take precedence over registered ones, so a default shows only
 * where nothing is stored.
 */
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "Support/IsolatedEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class FramewrightDefaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called for each data row too, so values stored by one row don't reach the next. The path
    // must be set after the environment, since it lies inside it.
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_path = m_env->configHome() + QLatin1String("/preferences.json");
    }
    void cleanup() { m_env.reset(); }

    void registrationSet()
    {
        const QVariantMap set = FramewrightDefaults::registrationSet();
        // The exact count makes an added or dropped default fail here until the number is changed
        // on purpose.
        QCOMPARE(set.size(), 75);
        QCOMPARE(set.value(QStringLiteral("selfTimerSeconds")), QVariant(qint64(3)));
        QCOMPARE(set.value(QStringLiteral("captureCursor")), QVariant(false));
        QCOMPARE(set.value(QStringLiteral("recordingFPS")), QVariant(qint64(30)));
        QCOMPARE(set.value(QStringLiteral("desktopWallpaperColor")), QVariant(QStringLiteral("#7E9FB0")));
        // These keys must have no default, so that a reader can tell a value never set from one
        // the user chose.
        for (const char *unregistered : { "appearance", "exportDirectory", "nameCapturesByContent", "setupShown",
                 "previousRegion", "globalShortcuts", "afterRecordingPin" })
            QVERIFY2(!set.contains(QLatin1String(unregistered)), unregistered);
    }

    void firstStartWritesNothing()
    {
        PreferencesStore store(m_path);
        FramewrightDefaults::registerDefaults(store);
        QCOMPARE(store.registeredDefaults(), FramewrightDefaults::registrationSet());
        QVERIFY(store.persistentValues().isEmpty());
        QVERIFY(!QFileInfo::exists(m_path));
        // Settings read from the registered defaults must equal a default-constructed
        // RecordingSettings. This keeps the two sets of defaults from drifting apart.
        QVERIFY(RecordingSettings(store.completeView()) == RecordingSettings());
    }

    void repairsAndMigrations_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("after");

        // A rate that isn't offered moves to the nearest one that is. 35 lies midway between 30
        // and 40, and the lower wins; 40 is seen as a valid result in the last row.
        QTest::newRow("frame rates snapped")
            << QVariantMap { { "recordingFPS", qint64(20) }, { "recordingGIFFPS", qint64(35) } }
            << QVariantMap { { "recordingFPS", qint64(24) }, { "recordingGIFFPS", qint64(30) } };
        QTest::newRow("frame rate 0 and 1000")
            << QVariantMap { { "recordingFPS", qint64(0) }, { "recordingGIFFPS", qint64(1000) } }
            << QVariantMap { { "recordingFPS", qint64(10) }, { "recordingGIFFPS", qint64(60) } };
        // Only numbers are repaired; a value of another type stays as stored.
        QTest::newRow("frame rate as text left alone") << QVariantMap { { "recordingFPS", QStringLiteral("20") } }
                                                       << QVariantMap { { "recordingFPS", QStringLiteral("20") } };
        // One old afterCapture key becomes two, for screenshots and for recordings. The old false
        // fills the missing screenshot key, while the recording key already set stays true.
        QTest::newRow("after-capture key the user set")
            << QVariantMap { { "afterCaptureCopy", false }, { "afterRecordingCopy", true } }
            << QVariantMap { { "afterScreenshotCopy", false }, { "afterRecordingCopy", true } };
        QTest::newRow("old key that is not a Boolean is removed")
            << QVariantMap { { "afterCaptureOpenEditor", QStringLiteral("yes") }, { "captureCursor", true } }
            << QVariantMap { { "captureCursor", true } };
        QTest::newRow("old size") << QVariantMap { { "quickAccessSize", QStringLiteral("medium") } }
                                  << QVariantMap { { "quickAccessCardSize", qint64(3) } };
        // The new key wins because it is present, even though its value is 0. The old one is
        // removed all the same.
        QTest::newRow("old size beside the new one") << QVariantMap { { "quickAccessSize", QStringLiteral("medium") },
            { "quickAccessCardSize", qint64(0) } } << QVariantMap { { "quickAccessCardSize", qint64(0) } };
        QTest::newRow("unknown old size")
            << QVariantMap { { "quickAccessSize", QStringLiteral("tiny") } } << QVariantMap();
        // 45 becomes 40; the old true reaches only the recording key, as the screenshot key is
        // already false; "large" becomes 4.
        QTest::newRow("everything at once")
            << QVariantMap { { "recordingGIFFPS", qint64(45) }, { "afterCaptureQuickAccess", true },
                   { "afterScreenshotQuickAccess", false }, { "quickAccessSize", QStringLiteral("large") } }
            << QVariantMap { { "recordingGIFFPS", qint64(40) }, { "afterScreenshotQuickAccess", false },
                   { "afterRecordingQuickAccess", true }, { "quickAccessCardSize", qint64(4) } };
    }

    void repairsAndMigrations()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, after);
        {
            // The inner block destroys this store before the next one opens the same path, so the
            // next one has to read the values from the file.
            PreferencesStore store(m_path);
            QVERIFY(store.set(stored));
        }
        PreferencesStore store(m_path);
        FramewrightDefaults::registerDefaults(store);
        QCOMPARE(store.persistentValues(), after);

        // What was written is on disk, and a second start finds nothing more to do.
        PreferencesStore again(m_path);
        QCOMPARE(again.persistentValues(), after);
        // The spy starts after loading. One signal is then due for the registration, and a second
        // would mean that a repair had been written again.
        QSignalSpy changes(&again, &PreferencesStore::valuesChanged);
        FramewrightDefaults::registerDefaults(again);
        QCOMPARE(again.persistentValues(), after);
        QCOMPARE(changes.count(), 1); // the registration itself
    }

    void storedValueWinsOverTheDefault()
    {
        PreferencesStore store(m_path);
        QVERIFY(store.set(QStringLiteral("screenshotSounds"), false));
        FramewrightDefaults::registerDefaults(store);
        QCOMPARE(store.value(QStringLiteral("screenshotSounds")), QVariant(false));
        // Removing the stored value uncovers the registered default, so remove acts as a reset and
        // not as setting false.
        QVERIFY(store.remove(QStringLiteral("screenshotSounds")));
        QCOMPARE(store.value(QStringLiteral("screenshotSounds")), QVariant(true));
    }

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    QString m_path;
};

QTEST_GUILESS_MAIN(FramewrightDefaultsTest)
#include "tst_framewrightdefaults.moc"
