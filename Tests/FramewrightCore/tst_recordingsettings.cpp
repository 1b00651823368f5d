/*
 * Checks how stored values become a RecordingSettings, which stored values are to be rewritten,
 * and what the registered defaults contain. Reading is tolerant: a value of the wrong type or
 * outside what is allowed leaves that field at its default, while whole-number frame rates are
 * moved to a rate on offer. RecordingSettings::repairs() reports those moved rates as a map of
 * corrected keys, and nearest() is the choice behind such a move. The expected settings are built
 * from a default object plus the fields a row changes, so the rows stay valid when an unrelated
 * default changes.
 */
#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(RecordingSettings)

namespace {

// Starts from the defaults and lets the caller change single fields, so a row names only what its
// stored value should affect.
template<typename Change> RecordingSettings with(Change change)
{
    RecordingSettings settings;
    change(settings);
    return settings;
}

// Builds a store with a single key, which leaves the other settings absent and therefore at their
// defaults.
QVariantMap one(const QString &key, const QVariant &value)
{
    return { { key, value } };
}

} // namespace

class RecordingSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        using K = RecordingSettings::Key;
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<RecordingSettings>("expected");
        const RecordingSettings defaults;

        QTest::newRow("nothing stored") << QVariantMap() << defaults;

        // Frame rates snap to the nearest rate on offer, the smaller on a tie.
        QTest::newRow("fps 20") << one(K::videoFPS, qint64(20)) << with([](auto &s) { s.videoFPS = 24; });
        // 27 is 2 away from 25 and 3 away from 30.
        QTest::newRow("fps 27") << one(K::videoFPS, qint64(27)) << with([](auto &s) { s.videoFPS = 25; });
        // 30 and 48 are both 9 away from 39.
        QTest::newRow("fps 39 tie") << one(K::videoFPS, qint64(39)) << with([](auto &s) { s.videoFPS = 30; });
        QTest::newRow("fps 1000") << one(K::videoFPS, qint64(1000)) << with([](auto &s) { s.videoFPS = 60; });
        QTest::newRow("fps -5") << one(K::videoFPS, qint64(-5)) << with([](auto &s) { s.videoFPS = 10; });
        // The distance from the smallest qint64 to any positive rate does not fit a qint64, so a
        // plain signed subtraction would overflow here.
        QTest::newRow("fps extreme") << one(K::videoFPS, std::numeric_limits<qint64>::min())
                                     << with([](auto &s) { s.videoFPS = 10; });
        // Text is not converted, even when it spells a rate on offer.
        QTest::newRow("fps as text") << one(K::videoFPS, QStringLiteral("60")) << defaults;
        // A fraction is ignored rather than rounded, so the result is the default and not the
        // nearest rate, 24.
        QTest::newRow("fps with a fraction") << one(K::videoFPS, 24.5) << defaults;
        QTest::newRow("gif fps 45") << one(K::gifFPS, qint64(45)) << with([](auto &s) { s.gifFPS = 40; });

        // Real numbers inside their closed range only; out of range is ignored, not clamped.
        QTest::newRow("click size 80") << one(K::clickSize, qint64(80)) << defaults;
        // A whole number is accepted for a field that holds a real one.
        QTest::newRow("click size 24") << one(K::clickSize, qint64(24)) << with([](auto &s) { s.clickSize = 24; });
        QTest::newRow("keystroke size 1.5") << one(K::keystrokeSize, 1.5) << defaults;
        QTest::newRow("keystroke size as text") << one(K::keystrokeSize, QStringLiteral("0.7")) << defaults;
        QTest::newRow("gif quality 1") << one(K::gifQuality, qint64(1)) << with([](auto &s) { s.gifQuality = 1; });
        // A Boolean counts as a number here, false as 0, which lies inside the range.
        QTest::newRow("gif quality Boolean") << one(K::gifQuality, false) << with([](auto &s) { s.gifQuality = 0; });
        // NaN compares false with both ends of a range, so a check written as "below the minimum
        // or above the maximum" would let it through.
        QTest::newRow("gif quality NaN") << one(K::gifQuality, qQNaN()) << defaults;

        // The drawing tool always leaves marks.
        QTest::newRow("tool laser") << one(K::drawingTool, QStringLiteral("laser")) << defaults;
        QTest::newRow("tool spotlight") << one(K::drawingTool, QStringLiteral("spotlight")) << defaults;
        QTest::newRow("tool move") << one(K::drawingTool, QStringLiteral("move")) << defaults;
        QTest::newRow("tool marker") << one(K::drawingTool, QStringLiteral("marker"))
                                     << with([](auto &s) { s.drawingTool = InkTool::marker; });
        // The stored number 0 stands for a fade that never happens, so it must not be treated as
        // missing or invalid.
        QTest::newRow("fade 0") << one(K::drawingFadeDelay, qint64(0))
                                << with([](auto &s) { s.drawingFadeDelay = InkFadeDelay::never; });
        QTest::newRow("fade 4") << one(K::drawingFadeDelay, qint64(4)) << defaults;
        QTest::newRow("drawing size 2") << one(K::drawingSize, qint64(2))
                                        << with([](auto &s) { s.drawingSize = InkSize::large; });
        QTest::newRow("drawing size 3") << one(K::drawingSize, qint64(3)) << defaults;

        QTest::newRow("largest 1080") << one(K::largestSize, qint64(1080))
                                      << with([](auto &s) { s.largestSize = LargestSize::p1080; });
        // Sizes are matched exactly and not moved to the nearest one as frame rates are: 1000 does
        // not become 1080.
        QTest::newRow("largest 1000") << one(K::largestSize, qint64(1000)) << defaults;

        // A GIF width is taken only as listed; 0 is the movie's own width.
        QTest::newRow("gif width 0") << one(K::gifWidth, qint64(0)) << with([](auto &s) { s.gifWidth.reset(); });
        QTest::newRow("gif width 700") << one(K::gifWidth, qint64(700)) << defaults;
        QTest::newRow("gif width 640") << one(K::gifWidth, qint64(640)) << with([](auto &s) { s.gifWidth = 640; });

        // An empty identifier means that no device was chosen and equals the default.
        QTest::newRow("microphone empty") << one(K::microphoneID, QString()) << defaults;
        QTest::newRow("microphone number") << one(K::microphoneID, qint64(3)) << defaults;
        QTest::newRow("camera chosen") << one(K::cameraID, QStringLiteral("/dev/video0"))
                                       << with([](auto &s) { s.cameraID = QStringLiteral("/dev/video0"); });

        // Option names are matched with their case; "bottomCentre" is the accepted spelling.
        QTest::newRow("position in another case")
            << one(K::keystrokePosition, QStringLiteral("BottomCentre")) << defaults;
        // Several keys are read together, each on its own. The drawing colour is stored as "Red"
        // and has no line in the expected changes, so that field must come out at its default
        // without disturbing the others.
        QTest::newRow("options") << QVariantMap { { K::keystrokePosition, QStringLiteral("topRight") },
            { K::clickColor, QStringLiteral("blue") }, { K::drawingColor, QStringLiteral("Red") },
            { K::tracks, QStringLiteral("separate") }, { K::cameraShape, QStringLiteral("roundedSquare") },
            { K::cameraSize, QStringLiteral("large") }, { K::keystrokeKeys, QStringLiteral("allKeys") } }
                                 << with([](auto &s) {
                                        s.keystrokePosition = KeystrokePosition::topRight;
                                        s.clickColor = ClickColor::blue;
                                        s.tracks = AudioTracks::separate;
                                        s.cameraShape = CameraShape::roundedSquare;
                                        s.cameraSize = CameraSize::large;
                                        s.keystrokeKeys = KeystrokeKeys::allKeys;
                                    });
        // The number 1 is taken as true. The text "no" is not read as a Boolean, so mirror keeps
        // its default.
        QTest::newRow("Booleans") << QVariantMap { { K::showCursor, false }, { K::systemAudio, qint64(1) },
            { K::mirror, QStringLiteral("no") } }
                                  << with([](auto &s) {
                                         s.showCursor = false;
                                         s.systemAudio = true;
                                     });
    }

    void reading()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(RecordingSettings, expected);
        // The whole objects are compared, so a change that leaks into another field fails too. The
        // failure names the row but not the field.
        QVERIFY(RecordingSettings(stored) == expected);
    }

    void repairs_data()
    {
        using K = RecordingSettings::Key;
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("repairs");
        // The defaults must already be valid rates, or they would be reported as needing repair.
        QTest::newRow("registered defaults") << RecordingSettings::registrationDefaults() << QVariantMap();
        QTest::newRow("fps 20") << one(K::videoFPS, qint64(20)) << one(K::videoFPS, qint64(24));
        // Both rates are corrected in one call, and the map holds only the keys that change.
        QTest::newRow("gif fps 45 and fps 0") << QVariantMap { { K::gifFPS, qint64(45) }, { K::videoFPS, qint64(0) } }
                                              << QVariantMap { { K::gifFPS, qint64(40) }, { K::videoFPS, qint64(10) } };
        QTest::newRow("gif fps 35 tie") << one(K::gifFPS, qint64(35)) << one(K::gifFPS, qint64(30));
        QTest::newRow("allowed rate") << one(K::gifFPS, qint64(15)) << QVariantMap();
        // A real number without a fraction is handled as a whole one, and the repair is written as
        // a qint64.
        QTest::newRow("whole real") << one(K::videoFPS, 1000.0) << one(K::videoFPS, qint64(60));
        // Text and fractions are ignored when reading and are left as they are in the store: a
        // repair covers only whole numbers that are not on offer.
        QTest::newRow("text") << one(K::videoFPS, QStringLiteral("20")) << QVariantMap();
        QTest::newRow("fraction") << one(K::videoFPS, 20.5) << QVariantMap();
    }

    void repairs()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, repairs);
        QCOMPARE(RecordingSettings::repairs(stored), repairs);
    }

    void nearest()
    {
        // With nothing to choose from, the value itself comes back.
        QCOMPARE(RecordingSettings::nearest(7, {}), 7);
        // 48 and 50 are both 1 away from 49. The list runs upwards, so the first of the two is the
        // smaller.
        QCOMPARE(RecordingSettings::nearest(49, RecordingSettings::videoFrameRates), 48);
        QCOMPARE(RecordingSettings::nearest(55, RecordingSettings::videoFrameRates), 50);
        QCOMPARE(RecordingSettings::nearest(std::numeric_limits<qint64>::max(), RecordingSettings::gifFrameRates), 60);
        // Against a descending list the earlier, larger element wins a tie.
        QCOMPARE(RecordingSettings::nearest(35, { 40, 30 }), 40);
    }

    void registrationDefaults()
    {
        const QVariantMap defaults = RecordingSettings::registrationDefaults();
        // A setting added to or removed from the defaults has to change this count as well.
        QCOMPARE(defaults.size(), 39);
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            QVERIFY2(it.key().startsWith(QLatin1String("recording")), qPrintable(it.key()));
        // Reading the registered defaults back must give a default object, which keeps the two
        // sources of defaults in step.
        QVERIFY(RecordingSettings(defaults) == RecordingSettings());
        // The variant types matter as well as the values: sizes are registered as double, and
        // whole-number options as qint64.
        QCOMPARE(defaults.value(RecordingSettings::Key::clickSize).metaType().id(), QMetaType::Double);
        QCOMPARE(defaults.value(RecordingSettings::Key::gifWidth), QVariant(qint64(800)));
        QCOMPARE(defaults.value(RecordingSettings::Key::drawingFadeDelay), QVariant(qint64(3)));
        QCOMPARE(defaults.value(RecordingSettings::Key::cameraID), QVariant(QString()));
        // The stored key differs from the name of its constant. Changing the text would leave
        // values already stored under it unread.
        QCOMPARE(RecordingSettings::Key::systemAudio, QStringLiteral("recordingAudio"));
    }

    void optionTables()
    {
        QCOMPARE(Options::allCases<KeystrokePosition>().size(), 6);
        // The raw value is the text written to the store, so renaming an option would make stored
        // choices fall back to the default.
        QCOMPARE(Options::rawValue(KeystrokePosition::bottomCentre), QStringLiteral("bottomCentre"));
        QCOMPARE(Options::fromRawValue<LargestSize>(2160), LargestSize::p2160);
        QCOMPARE(LargestSizes::cap(LargestSize::original), std::nullopt);
        QCOMPARE(LargestSizes::cap(LargestSize::p480), 480);
        QCOMPARE(CameraSizes::side(CameraSize::small), 96.0);
        // The list of widths starts with the empty optional, the choice that keeps the movie's own
        // width.
        QCOMPARE(RecordingSettings::gifWidths.first(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(RecordingSettingsTest)
#include "tst_recordingsettings.moc"
