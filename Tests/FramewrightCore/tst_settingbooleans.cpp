/*
 * Feeds stored values of many types to the settings readers and checks which Boolean comes out.
 * One table, booleanKeys(), ties each key to its default and to a function that reads it from a
 * map of stored values. The first test crosses that table with a list of stored forms; the other
 * two compare it with the registered defaults, once for equal values and once for Booleans the
 * table lacks. A new registered Boolean therefore needs an entry in the table before these tests
 * pass.
 */
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/CoachTip.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Settings/UpdateSettings.h"

#include <QDateTime>
#include <QSet>
#include <QTest>

#include <functional>
#include <optional>

// Every Boolean key read through the reader of its group takes the same stored forms: a Boolean, or a
// number that is exactly 0 or 1. Text is never a Boolean, so "true", "yes" and any other text leave the
// reader's default, as does a missing value or another number.
namespace {

// One entry of the table: a key, what its reader gives when nothing is stored, and how to run that
// reader.
struct BooleanKey
{
    QString key;
    bool byDefault = false;
    // Reads one Boolean out of a whole map of stored values, so that readers with different
    // signatures can share one list.
    std::function<bool(const QVariantMap &)> read;
    // What a stored value the reader cannot take gives, where that is not the default.
    std::optional<bool> unreadable = std::nullopt;
};

// Builds a reader from a pointer to member: it constructs the settings group from the stored map
// and picks out one field. The type of the group is deduced from the pointer, and the group has to
// be constructible from a map alone. The pointer is captured by value, so the function can outlive
// this call.
template<typename Settings> std::function<bool(const QVariantMap &)> field(bool Settings::*member)
{
    return [member](const QVariantMap &stored) { return Settings(stored).*member; };
}

// Does the work of field() for the after-capture group, whose constructor takes the capture kind
// besides the map.
std::function<bool(const QVariantMap &)> afterCapture(CaptureKind kind, bool AfterCaptureSettings::*member)
{
    return [kind, member](const QVariantMap &stored) { return AfterCaptureSettings(kind, stored).*member; };
}

// A failed last check counts only beside the date of that check.
bool lastCheckFailed(const QVariantMap &stored)
{
    QVariantMap withDate = stored;
    // The date goes in whatever the map holds, so the flag is the one thing that differs between
    // the stored forms. The map is copied first because the caller's is const.
    withDate.insert(UpdateSettings::Key::lastCheck, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    return UpdateSettings(withDate).lastCheckFailed;
}

// Builds the table anew on each call. The test function and its data function both call it and
// meet again through the key, so keys have to be unique and the same on each call.
QList<BooleanKey> booleanKeys()
{
    using General = GeneralSettings;
    using Screenshot = ScreenshotSettings;
    using QuickAccess = QuickAccessSettings;
    using Desktop = DesktopSettings;
    using Recording = RecordingSettings;
    using Update = UpdateSettings;
    QList<BooleanKey> keys {
        { General::Key::captureCursor, false, field(&General::captureCursor) },
        // A sound plays only for a readable on: a damaged value keeps the program quiet.
        { General::Key::sounds, true, field(&General::sounds), false },
        { General::Key::magnifier, true, field(&General::magnifier) },
        { General::Key::thirdsGrid, true, field(&General::thirdsGrid) },
        { General::Key::namesByContent, false, field(&General::namesByContent) },
        { Screenshot::Key::convertToSRGB, false, field(&Screenshot::convertToSRGB) },
        { Screenshot::Key::retinaAt1x, false, field(&Screenshot::retinaAt1x) },
        { Screenshot::Key::border, false, field(&Screenshot::border) },
        { Screenshot::Key::freezeScreen, false, field(&Screenshot::freezeScreen) },
        { Screenshot::Key::snapToObjects, false, field(&Screenshot::snapToObjects) },
        { Screenshot::Key::windowShadow, true, field(&Screenshot::windowShadow) },
        { QuickAccess::Key::followsPointer, true, field(&QuickAccess::followsPointer) },
        { QuickAccess::Key::autoClose, false, field(&QuickAccess::autoClose) },
        { QuickAccess::Key::closeAfterDrag, true, field(&QuickAccess::closeAfterDrag) },
        { Desktop::Key::hideIconsWhileCapturing, false, field(&Desktop::hideIconsWhileCapturing) },
        { Desktop::Key::followsSpaces, true, field(&Desktop::followsSpaces) },
        { Recording::Key::showControls, true, field(&Recording::showControls) },
        { Recording::Key::showTimeInMenuBar, true, field(&Recording::showTimeInMenuBar) },
        { Recording::Key::dimOutside, true, field(&Recording::dimOutside) },
        { Recording::Key::countdown, false, field(&Recording::countdown) },
        { Recording::Key::rememberArea, false, field(&Recording::rememberArea) },
        { Recording::Key::showCursor, true, field(&Recording::showCursor) },
        { Recording::Key::highlightClicks, false, field(&Recording::highlightClicks) },
        { Recording::Key::animateClicks, true, field(&Recording::animateClicks) },
        { Recording::Key::showKeystrokes, false, field(&Recording::showKeystrokes) },
        { Recording::Key::keystrokeGlass, true, field(&Recording::keystrokeGlass) },
        { Recording::Key::drawingShowInControls, true, field(&Recording::drawingShowInControls) },
        { Recording::Key::retinaAt1x, false, field(&Recording::retinaAt1x) },
        { Recording::Key::microphone, false, field(&Recording::microphone) },
        { Recording::Key::systemAudio, false, field(&Recording::systemAudio) },
        { Recording::Key::mono, false, field(&Recording::mono) },
        { Recording::Key::camera, false, field(&Recording::camera) },
        { Recording::Key::mirror, true, field(&Recording::mirror) },
        { Recording::Key::gifOptimise, true, field(&Recording::gifOptimise) },
        { Update::Key::automaticallyChecks, true, field(&Update::automaticallyChecks) },
        { Update::Key::automaticallyDownloads, true, field(&Update::automaticallyDownloads) },
        { Update::Key::lastCheckFailed, false, &lastCheckFailed },
        { Update::Key::quietRelaunchLibrary, false, field(&Update::quietRelaunchLibrary) },
        { FirstRunSettings::Key::setupShown, false, field(&FirstRunSettings::setupShown) },
        { FirstRunSettings::Key::noTrayHintShown, false, field(&FirstRunSettings::noTrayHintShown) },
    };
    // These keys depend on the capture kind, so each kind adds four entries: quick access and copy
    // are on by default, save and open are off. Going through allCases brings a new kind in by
    // itself.
    for (CaptureKind kind : Options::allCases<CaptureKind>()) {
        keys.append({ AfterCaptureSettings::Key::quickAccess(kind), true,
            afterCapture(kind, &AfterCaptureSettings::quickAccess) });
        keys.append({ AfterCaptureSettings::Key::copy(kind), true, afterCapture(kind, &AfterCaptureSettings::copy) });
        keys.append({ AfterCaptureSettings::Key::save(kind), false, afterCapture(kind, &AfterCaptureSettings::save) });
        keys.append({ AfterCaptureSettings::Key::open(kind), false, afterCapture(kind, &AfterCaptureSettings::open) });
    }
    // Pinning is listed for screenshots only, so it stays outside the loop over the kinds.
    keys.append({ AfterCaptureSettings::Key::pin(CaptureKind::screenshot), false,
        afterCapture(CaptureKind::screenshot, &AfterCaptureSettings::pin) });
    // Whether a tip was shown is read through a static function instead of a field. The lambda
    // copies the tip, since the loop variable is gone by the time the reader runs.
    for (CoachTip tip : { CoachTip::quickAccess, CoachTip::captureBar }) {
        keys.append({ CoachTipSettings::shownKey(tip), false,
            [tip](const QVariantMap &stored) { return CoachTipSettings::wasShown(stored, tip); } });
    }
    return keys;
}

} // namespace

class SettingBooleansTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Makes one row for each pair of key and stored form, fifteen for each key. A row carries the
    // key and not the reader, which the test looks up again.
    void everyStoredFormReadsAlike_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // 1 and 0 for on and off; -1 for the reader's default.
        QTest::addColumn<int>("expected");
        // The forms vary the stored type as well as the value: 1 as a 64-bit integer, an int and a
        // real all mean on, while the text "1" falls back to the default. An invalid QVariant
        // stands for a key that is not stored at all.
        const QList<std::pair<const char *, std::pair<QVariant, int>>> forms {
            { "true", { QVariant(true), 1 } },
            { "false", { QVariant(false), 0 } },
            { "1", { QVariant(qint64(1)), 1 } },
            { "0", { QVariant(qint64(0)), 0 } },
            { "int 1", { QVariant(int(1)), 1 } },
            { "real 1", { QVariant(1.0), 1 } },
            { "real 0", { QVariant(0.0), 0 } },
            { "2", { QVariant(qint64(2)), -1 } },
            { "real 0.5", { QVariant(0.5), -1 } },
            { "text true", { QVariant(QStringLiteral("true")), -1 } },
            { "text false", { QVariant(QStringLiteral("false")), -1 } },
            { "text yes", { QVariant(QStringLiteral("yes")), -1 } },
            { "text 1", { QVariant(QStringLiteral("1")), -1 } },
            { "text", { QVariant(QStringLiteral("on, please")), -1 } },
            { "missing", { QVariant(), -1 } },
        };
        for (const BooleanKey &entry : booleanKeys()) {
            for (const auto &[name, form] : forms) {
                QTest::addRow("%s %s", qPrintable(entry.key), name) << entry.key << form.first << form.second;
            }
        }
    }

    // Stores one form under one key in an otherwise empty map and compares what the reader of that
    // key gives.
    void everyStoredFormReadsAlike()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        const QList<BooleanKey> keys = booleanKeys();
        // Takes the first entry with this key. A second entry with the same key would have its
        // rows run against the first one's reader.
        const auto entry
            = std::find_if(keys.cbegin(), keys.cend(), [&key](const BooleanKey &each) { return each.key == key; });
        // Has to come before the entry is used, because a failed search gives the end iterator.
        QVERIFY(entry != keys.cend());
        QVariantMap view;
        // For the "missing" form the map stays empty, which is not the same as a key that holds an
        // invalid value.
        if (stored.isValid())
            view.insert(key, stored);
        // Tells a stored value that cannot be read from one that is missing, since the two may
        // give different results. For the sounds key a stored 2 gives false, from the entry's
        // unreadable value, while no value gives true, its default. For a key without an
        // unreadable value both give the default.
        const bool unreadable = expected < 0 && stored.isValid();
        QCOMPARE(entry->read(view),
            expected >= 0    ? expected == 1
                : unreadable ? entry->unreadable.value_or(entry->byDefault)
                             : entry->byDefault);
    }

    // A value the reader cannot take gives the default registered for the key, so a setting reads the
    // same whether the user's file holds nothing or something unusable under it.
    void theReaderDefaultIsTheRegisteredDefault()
    {
        const QVariantMap registered = FramewrightDefaults::registrationSet();
        for (const BooleanKey &entry : booleanKeys()) {
            // Keys that have no registered default are passed over; there is nothing to compare
            // their default with.
            if (registered.contains(entry.key))
                QCOMPARE(registered.value(entry.key), QVariant(entry.byDefault));
        }
    }

    // Goes the other way round from the test above: it starts at the registered defaults and looks
    // for each Boolean among the keys of the table. This is what notices a setting that was
    // registered but not added to booleanKeys().
    void everyRegisteredBooleanHasAReader()
    {
        QSet<QString> covered;
        for (const BooleanKey &entry : booleanKeys())
            covered.insert(entry.key);
        const QVariantMap registered = FramewrightDefaults::registrationSet();
        for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
            // Only defaults registered as a real Boolean count. One registered as the number 0 or
            // 1 would not be asked for here.
            if (it.value().typeId() == QMetaType::Bool)
                QVERIFY2(covered.contains(it.key()), qPrintable(it.key()));
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(SettingBooleansTest)
#include "tst_settingbooleans.moc"
