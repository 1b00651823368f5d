/*
 * Pins down how settings are read from a stored map of keys and values, which may hold old or
 * badly typed entries. The reading tables pair a stored map with the settings expected from it,
 * built as the defaults plus the fields that the row should change; since whole objects are
 * compared, an entry that leaks into another field fails too. A value that cannot be used leaves
 * its field at the default and does not spoil the others. The remaining tests cover colour text,
 * the move from old keys to new ones, the registered defaults and the card sizes.
 */
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include <QTest>

// A type needs this before it can be a column of a test table, because the rows keep their cells
// as meta-typed data. It has to stand outside any namespace.
Q_DECLARE_METATYPE(QuickAccessSettings)
Q_DECLARE_METATYPE(ScreenshotSettings)
Q_DECLARE_METATYPE(DesktopSettings)
Q_DECLARE_METATYPE(AfterCaptureSettings)
Q_DECLARE_METATYPE(CaptureKind)

namespace {

// The caller has to name Settings, as it cannot be deduced from the arguments; Change comes from
// the lambda. Starting from a default object lets the rows follow the defaults when those change.
template<typename Settings, typename Change> Settings changed(Change change)
{
    Settings settings;
    change(settings);
    return settings;
}

// The type inside the QVariant is part of the test: qint64(30), 30.5 and the text "30" under the
// same key are read differently.
QVariantMap one(const QString &key, const QVariant &value)
{
    return { { key, value } };
}

} // namespace

class CaptureSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quickAccessReading_data()
    {
        using K = QuickAccessSettings::Key;
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QuickAccessSettings>("expected");
        const auto with = [](auto change) { return changed<QuickAccessSettings>(change); };

        QTest::newRow("nothing stored") << QVariantMap() << QuickAccessSettings();
        QTest::newRow("delay on offer") << one(K::closeAfter, qint64(30)) << with([](auto &s) { s.closeAfter = 30; });
        // A real without a fraction counts as the whole number; 30.5 below does not and is not
        // rounded.
        QTest::newRow("delay as whole real") << one(K::closeAfter, 60.0) << with([](auto &s) { s.closeAfter = 60; });
        // 20 is a valid number but not one of the delays on offer, so it gives the default and not
        // the nearest choice.
        QTest::newRow("delay between two is not snapped") << one(K::closeAfter, qint64(20)) << QuickAccessSettings();
        QTest::newRow("delay as text") << one(K::closeAfter, QStringLiteral("30")) << QuickAccessSettings();
        QTest::newRow("delay with a fraction") << one(K::closeAfter, 30.5) << QuickAccessSettings();
        QTest::newRow("size 0") << one(K::size, qint64(0)) << with([](auto &s) { s.size = QuickAccessSize::smallest; });
        // There are five sizes and 0 is the smallest; 5 and -1 lie just past either end and must
        // not be clamped.
        QTest::newRow("size 5") << one(K::size, qint64(5)) << QuickAccessSettings();
        QTest::newRow("size -1") << one(K::size, qint64(-1)) << QuickAccessSettings();
        QTest::newRow("size as text") << one(K::size, QStringLiteral("4")) << QuickAccessSettings();
        QTest::newRow("edge right") << one(K::edge, QStringLiteral("right"))
                                    << with([](auto &s) { s.edge = QuickAccessEdge::right; });
        QTest::newRow("edge in another case") << one(K::edge, QStringLiteral("Right")) << QuickAccessSettings();
        QTest::newRow("edge as data") << one(K::edge, QByteArray("right")) << QuickAccessSettings();
        // QVariant::toBool() would turn this text into false. Here text is no Boolean at all, so
        // the default stays.
        QTest::newRow("Boolean stored as text")
            << one(K::followsPointer, QStringLiteral("false")) << QuickAccessSettings();
        QTest::newRow("Boolean stored as 0")
            << one(K::followsPointer, qint64(0)) << with([](auto &s) { s.followsPointer = false; });
        QTest::newRow("Boolean stored as 1.0") << one(K::autoClose, 1.0) << with([](auto &s) { s.autoClose = true; });
        // Of the numbers, 0 and 1 stand for a Boolean; 2 and 0.5 do not, though both would be true
        // in C++.
        QTest::newRow("Boolean stored as 2") << one(K::autoClose, qint64(2)) << QuickAccessSettings();
        QTest::newRow("Boolean stored as 0.5") << one(K::followsPointer, 0.5) << QuickAccessSettings();
        QTest::newRow("close action and save button")
            << QVariantMap { { K::closeAction, QStringLiteral("saveAndClose") },
                   { K::saveButton, QStringLiteral("ask") }, { K::closeAfterDrag, false } }
            << with([](auto &s) {
                   s.closeAction = QuickAccessCloseAction::saveAndClose;
                   s.saveButton = SaveButtonBehavior::ask;
                   s.closeAfterDrag = false;
               });
    }

    void quickAccessReading()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QuickAccessSettings, expected);
        QVERIFY(QuickAccessSettings(stored) == expected);
    }

    void screenshotReading_data()
    {
        using K = ScreenshotSettings::Key;
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<ScreenshotSettings>("expected");
        const auto with = [](auto change) { return changed<ScreenshotSettings>(change); };

        QTest::newRow("nothing stored") << QVariantMap() << ScreenshotSettings();
        QTest::newRow("heic") << one(K::format, QStringLiteral("heic"))
                              << with([](auto &s) { s.format = ImageFormat::heic; });
        // Formats are matched by their exact stored text, so jpg and, in the next row, JPEG leave
        // the default.
        QTest::newRow("file extension") << one(K::format, QStringLiteral("jpg")) << ScreenshotSettings();
        QTest::newRow("title") << one(K::format, QStringLiteral("JPEG")) << ScreenshotSettings();
        QTest::newRow("window options") << QVariantMap { { K::windowBackground, QStringLiteral("transparent") },
            { K::windowPadding, QStringLiteral("large") }, { K::windowShadow, false } }
                                        << with([](auto &s) {
                                               s.windowBackground = WindowBackground::transparent;
                                               s.windowPadding = WindowPadding::large;
                                               s.windowShadow = false;
                                           });
        QTest::newRow("padding in another case")
            << one(K::windowPadding, QStringLiteral("Large")) << ScreenshotSettings();
        // Three stored types in one row: true and the number 1 are read, the text is not, so
        // border is missing from the expected changes.
        QTest::newRow("processing flags") << QVariantMap { { K::convertToSRGB, true }, { K::retinaAt1x, qint64(1) },
            { K::border, QStringLiteral("true") } }
                                          << with([](auto &s) {
                                                 s.convertToSRGB = true;
                                                 s.retinaAt1x = true;
                                             });
    }

    void screenshotReading()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(ScreenshotSettings, expected);
        const ScreenshotSettings read(stored);
        QVERIFY(read == expected);
        // The expected value is filled by position, so the flags must stay in the order of the
        // struct's fields. The parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        QVERIFY(read.processing()
            == (ScreenshotProcessing { expected.convertToSRGB, expected.retinaAt1x, expected.border }));
    }

    void desktopReading_data()
    {
        using K = DesktopSettings::Key;
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<DesktopSettings>("expected");
        const auto with = [](auto change) { return changed<DesktopSettings>(change); };
        // Takes the text exactly as it should be kept, which shows that reading neither adds a #
        // nor changes the case.
        const auto color = [&](const char *hex) { return with([hex](auto &s) { s.colorHex = QLatin1String(hex); }); };

        QTest::newRow("nothing stored") << QVariantMap() << DesktopSettings();
        QTest::newRow("empty picture") << one(K::pictureFile, QString()) << DesktopSettings();
        QTest::newRow("picture") << QVariantMap { { K::pictureFile, QStringLiteral("sea.png") },
            { K::wallpaper, QStringLiteral("picture") } }
                                 << with([](auto &s) {
                                        s.pictureFile = QStringLiteral("sea.png");
                                        s.wallpaper = WallpaperChoice::picture;
                                    });
        // The name is joined to the wallpaper folder and its file deleted on a change: only a plain
        // file name is a picture.
        for (const char *name : { "../sea.png", "/etc/passwd", "sub/sea.png", ".", "..", "a\\b.png" })
            QTest::newRow(qPrintable(QStringLiteral("not a plain name: %1").arg(QLatin1String(name))))
                << one(K::pictureFile, QString::fromLatin1(name)) << DesktopSettings();
        QTest::newRow("lower-case digits kept") << one(K::colorHex, QStringLiteral("#7e9fb1")) << color("#7e9fb1");
        QTest::newRow("without #") << one(K::colorHex, QStringLiteral("102030")) << color("102030");
        QTest::newRow("five digits") << one(K::colorHex, QStringLiteral("#7E9FB")) << DesktopSettings();
        QTest::newRow("seven digits") << one(K::colorHex, QStringLiteral("#7E9FB00")) << DesktopSettings();
        // One leading # may be dropped; the second is then a seventh character and no hexadecimal
        // digit.
        QTest::newRow("two #") << one(K::colorHex, QStringLiteral("##7E9FB0")) << DesktopSettings();
        QTest::newRow("not hexadecimal") << one(K::colorHex, QStringLiteral("#7E9FBG")) << DesktopSettings();
        QTest::newRow("colour as number") << one(K::colorHex, qint64(0x7E9FB0)) << DesktopSettings();
        QTest::newRow("covers") << QVariantMap { { K::hideIconsWhileCapturing, true }, { K::followsSpaces, false } }
                                << with([](auto &s) {
                                       s.hideIconsWhileCapturing = true;
                                       s.followsSpaces = false;
                                   });
    }

    void desktopReading()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(DesktopSettings, expected);
        QVERIFY(DesktopSettings(stored) == expected);
    }

    void colourText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // Two digits per component, divided by 255: 7E is 126, 9F is 159 and B0 is 176.
        QTest::newRow("default") << "#7E9FB0" << true << 126 / 255.0 << 159 / 255.0 << 176 / 255.0;
        QTest::newRow("bare lower case") << "ff0001" << true << 1.0 << 0.0 << 1 / 255.0;
        QTest::newRow("empty") << "" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("only #") << "#" << false << 0.0 << 0.0 << 0.0;
        // Six characters follow the #, so a length check alone would pass. Number parsers often
        // skip a leading space, and accept 0x in base 16 as in the next row, so the characters
        // need a check of their own.
        QTest::newRow("spaces") << "# 7E9FB" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("0x prefix") << "0x7E9F" << false << 0.0 << 0.0 << 0.0;
    }

    void colourText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const auto color = DesktopSettings::rgb(text);
        QCOMPARE(color.has_value(), accepted);
        // A refused text has no colour to look at; the zeros in such rows are fillers.
        if (!accepted)
            return;
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        // QCOMPARE allows doubles a tiny relative difference, so the division need not agree to
        // the last bit. Next to an expected 0.0 that margin is zero.
        QCOMPARE(color->red, red);
        QCOMPARE(color->green, green);
        QCOMPARE(color->blue, blue);
    }

    void colourFromComponents()
    {
        const auto color = DesktopSettings::rgb(QStringLiteral("#7E9FB0"));
        // Components have to be rounded on the way back: if 126 / 255.0 * 255 fell just short of
        // 126, cutting off the fraction would give 7D.
        QCOMPARE(DesktopSettings::hex(color->red, color->green, color->blue), QStringLiteral("#7E9FB0"));
        // Values outside 0 to 1 are clamped, 1.2 to FF and -0.1 to 00; 0.5 * 255 = 127.5 rounds up
        // to 128, which is 80 in hexadecimal.
        QCOMPARE(DesktopSettings::hex(1.2, -0.1, 0.5), QStringLiteral("#FF0080"));
        // NaN has to be caught before the conversion to an integer, which C++ leaves undefined for
        // it; it becomes 00.
        QCOMPARE(DesktopSettings::hex(qQNaN(), 1, 0), QStringLiteral("#00FF00"));
    }

    void afterCaptureReading_data()
    {
        QTest::addColumn<CaptureKind>("kind");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<AfterCaptureSettings>("expected");
        const auto with = [](auto change) { return changed<AfterCaptureSettings>(change); };

        QTest::newRow("screenshot defaults") << CaptureKind::screenshot << QVariantMap() << AfterCaptureSettings();
        QTest::newRow("recording defaults") << CaptureKind::recording << QVariantMap() << AfterCaptureSettings();
        QTest::newRow("screenshot pin") << CaptureKind::screenshot << one(QStringLiteral("afterScreenshotPin"), true)
                                        << with([](auto &s) { s.pin = true; });
        // A stored true is ignored because the kind rules pinning out; the registered defaults
        // have no such key either.
        QTest::newRow("a recording is never pinned")
            << CaptureKind::recording << one(QStringLiteral("afterRecordingPin"), true) << AfterCaptureSettings();
        // Just save and open change. The screenshot key belongs to the other kind, and the quick
        // access value is text, so both of those fields keep their defaults.
        QTest::newRow("each kind reads its own keys")
            << CaptureKind::recording
            << QVariantMap { { QStringLiteral("afterScreenshotCopy"), false },
                   { QStringLiteral("afterRecordingSave"), true }, { QStringLiteral("afterRecordingOpen"), true },
                   { QStringLiteral("afterRecordingQuickAccess"), QStringLiteral("false") } }
            << with([](auto &s) {
                   s.save = true;
                   s.open = true;
               });
    }

    void afterCaptureReading()
    {
        QFETCH(CaptureKind, kind);
        QFETCH(QVariantMap, stored);
        QFETCH(AfterCaptureSettings, expected);
        QVERIFY(AfterCaptureSettings(kind, stored) == expected);
    }

    void afterCaptureKeys()
    {
        using K = AfterCaptureSettings::Key;
        // The names are written out in full since they are what is stored: a changed spelling
        // would make settings already saved unreachable.
        QCOMPARE(K::quickAccess(CaptureKind::screenshot), QStringLiteral("afterScreenshotQuickAccess"));
        QCOMPARE(K::open(CaptureKind::recording), QStringLiteral("afterRecordingOpen"));
        QCOMPARE(K::pin(CaptureKind::screenshot), QStringLiteral("afterScreenshotPin"));
    }

    void migrations_data()
    {
        // The first column is what is already stored. The other two hold just the entries that a
        // migration yields, not the resulting store.
        QTest::addColumn<QVariantMap>("persistent");
        QTest::addColumn<QVariantMap>("afterCapture");
        QTest::addColumn<QVariantMap>("quickAccess");

        QTest::newRow("nothing stored") << QVariantMap() << QVariantMap() << QVariantMap();
        // The old key would set both kinds, but the recording key exists and wins, so one entry is
        // left to add.
        QTest::newRow("a key the user set keeps its value")
            << QVariantMap { { QStringLiteral("afterCaptureCopy"), false },
                   { QStringLiteral("afterRecordingCopy"), true } }
            << QVariantMap { { QStringLiteral("afterScreenshotCopy"), false } } << QVariantMap();
        // One old key becomes two new ones, and the name can change on the way:
        // afterCaptureOpenEditor turns into afterScreenshotOpen and afterRecordingOpen.
        QTest::newRow("old keys feed both kinds")
            << QVariantMap { { QStringLiteral("afterCaptureQuickAccess"), false },
                   { QStringLiteral("afterCaptureOpenEditor"), true } }
            << QVariantMap { { QStringLiteral("afterScreenshotQuickAccess"), false },
                   { QStringLiteral("afterRecordingQuickAccess"), false },
                   { QStringLiteral("afterScreenshotOpen"), true }, { QStringLiteral("afterRecordingOpen"), true } }
            << QVariantMap();
        QTest::newRow("old key that is not a Boolean")
            << QVariantMap { { QStringLiteral("afterCaptureCopy"), QStringLiteral("false") } } << QVariantMap()
            << QVariantMap();
        // The size moves to another key and from a name to a number: large becomes 4 and, in the
        // next row, small becomes 2.
        QTest::newRow("old size large") << QVariantMap {
            { QStringLiteral("quickAccessSize"), QStringLiteral("large") }
        } << QVariantMap() << QVariantMap { { QStringLiteral("quickAccessCardSize"), qint64(4) } };
        QTest::newRow("old size small") << QVariantMap {
            { QStringLiteral("quickAccessSize"), QStringLiteral("small") }
        } << QVariantMap() << QVariantMap { { QStringLiteral("quickAccessCardSize"), qint64(2) } };
        // The new value is 0, so what counts is that the key exists, not whether its value would
        // be true as a Boolean.
        QTest::newRow("new size already stored")
            << QVariantMap { { QStringLiteral("quickAccessSize"), QStringLiteral("large") },
                   { QStringLiteral("quickAccessCardSize"), qint64(0) } }
            << QVariantMap() << QVariantMap();
        QTest::newRow("unknown old size")
            << QVariantMap { { QStringLiteral("quickAccessSize"), QStringLiteral("Large") } } << QVariantMap()
            << QVariantMap();
    }

    void migrations()
    {
        QFETCH(QVariantMap, persistent);
        QFETCH(QVariantMap, afterCapture);
        QFETCH(QVariantMap, quickAccess);
        // Both migrations get the same map, so each must ignore old keys that belong to the other.
        QCOMPARE(AfterCaptureSettings::migrations(persistent), afterCapture);
        QCOMPARE(QuickAccessSettings::migrations(persistent), quickAccess);
    }

    void registeredDefaultsReadAsDefaults()
    {
        // The counts fail as soon as a default is added or dropped. Nine for the after-capture
        // settings is five actions for two kinds less the recording pin: 5 * 2 - 1.
        QCOMPARE(QuickAccessSettings::registrationDefaults().size(), 8);
        QCOMPARE(ScreenshotSettings::registrationDefaults().size(), 9);
        QCOMPARE(DesktopSettings::registrationDefaults().size(), 5);
        QCOMPARE(AfterCaptureSettings::registrationDefaults().size(), 9);
        QVERIFY(!AfterCaptureSettings::registrationDefaults().contains(QStringLiteral("afterRecordingPin")));
        QCOMPARE(QuickAccessSettings::registrationDefaults().value(QStringLiteral("quickAccessCardSize")),
            QVariant(qint64(2)));

        // Every registered default reads back as the field's default.
        QVERIFY(QuickAccessSettings(QuickAccessSettings::registrationDefaults()) == QuickAccessSettings());
        QVERIFY(ScreenshotSettings(ScreenshotSettings::registrationDefaults()) == ScreenshotSettings());
        QVERIFY(DesktopSettings(DesktopSettings::registrationDefaults()) == DesktopSettings());
        // One map holds the defaults of both kinds, and each kind must find its own keys in it.
        for (CaptureKind kind : Options::allCases<CaptureKind>())
            QVERIFY(AfterCaptureSettings(kind, AfterCaptureSettings::registrationDefaults()) == AfterCaptureSettings());
    }

    void quickAccessSizes()
    {
        // Entry i belongs to the size at index i in allCases(), so reordering the sizes breaks
        // this test.
        const int widths[] = { 140, 168, 210, 250, 350 };
        const int heights[] = { 100, 120, 150, 179, 250 };
        const QList<QuickAccessSize> sizes = Options::allCases<QuickAccessSize>();
        QCOMPARE(sizes.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(QuickAccessSizes::cardWidth(sizes.at(i)), widths[i]);
            QCOMPARE(QuickAccessSizes::cardHeight(sizes.at(i)), heights[i]);
        }
        QCOMPARE(WindowPaddings::points(WindowPadding::large), 80);
        // The names of the old three sizes and the new five do not line up: the old medium is the
        // new large.
        QCOMPARE(QuickAccessSizes::fromThreeSizes(QStringLiteral("medium")), QuickAccessSize::large);
    }
};

QTEST_GUILESS_MAIN(CaptureSettingsTest)
#include "tst_capturesettings.moc"
