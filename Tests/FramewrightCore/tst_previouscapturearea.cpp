#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "GeometryComparison.h"
#include "Support/IsolatedEnvironment.h"

#include <QTest>

#include <memory>

namespace {

LibraryItem savedItem(LibraryMediaKind kind, std::optional<LibraryCaptureSource> source)
{
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.fileName = QStringLiteral("A/Capture.png");
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.source = source;
    return item;
}

const QByteArray earlierValue(R"({"displayID":1,"rect":[[1,2],[3,4]]})");

} // namespace

class PreviousCaptureAreaTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_env;
    std::unique_ptr<PreferencesStore> m_store;

    void store(const QVariant &value) { QVERIFY(m_store->set(QStringLiteral("previousRegion"), value)); }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<IsolatedEnvironment>();
        m_store = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath());
    }

    void cleanup()
    {
        m_store.reset();
        m_env.reset();
    }

    void nothingStored()
    {
        const PreviousCaptureArea area(*m_store);
        QCOMPARE(area.storedRegion(), std::nullopt);
        QCOMPARE(area.availableRegion({ DisplayGeometry(2, QRectF(0, 0, 1920, 1080), 1) }), std::nullopt);
    }

    void readsTheStoredForm()
    {
        store(QByteArray(R"({"rect":[[0.5,1],[2,3]],"displayID":7})"));
        const auto region = PreviousCaptureArea(*m_store).storedRegion();
        QVERIFY(region);
        QCOMPARE(region->displayID, 7u);
        COMPARE_RECT(region->rect, QRectF(0.5, 1, 2, 3));
    }

    void badValuesReadAsNothingAndStay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("no rect") << QVariant(QByteArray(R"({"displayID":2})"));
        QTest::newRow("negative identifier") << QVariant(QByteArray(R"({"displayID":-1,"rect":[[0,0],[1,1]]})"));
        QTest::newRow("not JSON") << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("JSON as text, not data")
            << QVariant(QStringLiteral(R"({"displayID":2,"rect":[[40,80],[640,360]]})"));
        QTest::newRow("a number") << QVariant(qint64(2));
        QTest::newRow("a dictionary") << QVariant(QVariantMap { { QStringLiteral("displayID"), qint64(2) } });
    }

    void badValuesReadAsNothingAndStay()
    {
        QFETCH(QVariant, value);
        store(value);
        const PreviousCaptureArea area(*m_store);
        QCOMPARE(area.storedRegion(), std::nullopt);
        QCOMPARE(area.availableRegion({ DisplayGeometry(2, QRectF(0, 0, 1920, 1080), 1) }), std::nullopt);
        QCOMPARE(m_store->value(QStringLiteral("previousRegion")), value);
    }

    void availableRegion_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QList<DisplayGeometry>>("displays");
        QTest::addColumn<bool>("available");
        const DisplayGeometry primary(1, QRectF(0, 0, 1440, 900), 2);
        const DisplayGeometry second(2, QRectF(1440, 0, 1920, 1080), 1);
        QTest::newRow("fits its display") << QRectF(100, 100, 800, 600) << QList { primary, second } << true;
        QTest::newRow("display order plays no part") << QRectF(100, 100, 800, 600) << QList { second, primary } << true;
        QTest::newRow("touches every edge") << QRectF(0, 0, 1920, 1080) << QList { primary, second } << true;
        QTest::newRow("display disconnected") << QRectF(100, 100, 800, 600) << QList { primary } << false;
        QTest::newRow("display became smaller")
            << QRectF(100, 100, 800, 600) << QList { primary, DisplayGeometry(2, QRectF(1440, 0, 800, 600), 1) }
            << false;
        QTest::newRow("no displays") << QRectF(100, 100, 800, 600) << QList<DisplayGeometry> {} << false;
        QTest::newRow("zero width never fits") << QRectF(100, 100, 0, 600) << QList { primary, second } << false;
    }

    void availableRegion()
    {
        QFETCH(QRectF, rect);
        QFETCH(QList<DisplayGeometry>, displays);
        QFETCH(bool, available);
        CaptureRegion stored;
        stored.displayID = 2;
        stored.rect = rect;
        store(*stored.toJson());
        const PreviousCaptureArea area(*m_store);
        QCOMPARE(area.availableRegion(displays), available ? std::optional(stored) : std::nullopt);
        // The question never touches the stored value.
        QCOMPARE(area.storedRegion(), stored);
    }

    void recordsAreaAndTimerScreenshots_data()
    {
        QTest::addColumn<LibraryCaptureSource>("source");
        QTest::newRow("area") << LibraryCaptureSource::area;
        QTest::newRow("self-timer") << LibraryCaptureSource::timer;
    }

    void recordsAreaAndTimerScreenshots()
    {
        QFETCH(LibraryCaptureSource, source);
        store(earlierValue);
        PreviousCaptureArea area(*m_store);
        const CaptureRegion region(2, QRectF(40, 80, 640, 360));
        QVERIFY(area.recordSavedCapture(savedItem(LibraryMediaKind::image, source), region));
        QCOMPARE(m_store->value(QStringLiteral("previousRegion")),
            QVariant(QByteArray(R"({"displayID":2,"rect":[[40,80],[640,360]]})")));
        QCOMPARE(area.storedRegion(), region);

        // It survives a restart.
        m_store = std::make_unique<PreferencesStore>(PreferencesStore::standardFilePath());
        QCOMPARE(PreviousCaptureArea(*m_store).storedRegion(), region);
    }

    void otherCapturesLeaveTheEarlierValue_data()
    {
        QTest::addColumn<std::optional<LibraryItem>>("item");
        QTest::addColumn<std::optional<CaptureRegion>>("region");
        const std::optional<CaptureRegion> region = CaptureRegion(2, QRectF(40, 80, 640, 360));
        QTest::newRow("no item") << std::optional<LibraryItem>() << region;
        QTest::newRow("movie") << std::optional(savedItem(LibraryMediaKind::movie, LibraryCaptureSource::area))
                               << region;
        QTest::newRow("GIF") << std::optional(savedItem(LibraryMediaKind::gif, LibraryCaptureSource::area)) << region;
        QTest::newRow("window capture") << std::optional(
            savedItem(LibraryMediaKind::image, LibraryCaptureSource::window))
                                        << region;
        QTest::newRow("scrolling capture")
            << std::optional(savedItem(LibraryMediaKind::image, LibraryCaptureSource::scrolling)) << region;
        QTest::newRow("no source") << std::optional(savedItem(LibraryMediaKind::image, std::nullopt)) << region;
        QTest::newRow("no region") << std::optional(savedItem(LibraryMediaKind::image, LibraryCaptureSource::area))
                                   << std::optional<CaptureRegion>();
        CaptureRegion unencodable;
        unencodable.rect = QRectF(0, 0, qInf(), 10);
        QTest::newRow("region JSON cannot carry")
            << std::optional(savedItem(LibraryMediaKind::image, LibraryCaptureSource::area))
            << std::optional(unencodable);
    }

    void otherCapturesLeaveTheEarlierValue()
    {
        QFETCH(std::optional<LibraryItem>, item);
        QFETCH(std::optional<CaptureRegion>, region);
        store(earlierValue);
        PreviousCaptureArea area(*m_store);
        QVERIFY(!area.recordSavedCapture(item, region));
        QCOMPARE(m_store->value(QStringLiteral("previousRegion")), QVariant(earlierValue));
    }

    void badValueIsOverwrittenByTheNextCapture()
    {
        store(QByteArray(R"({"displayID":2})"));
        PreviousCaptureArea area(*m_store);
        const CaptureRegion region(3, QRectF(0, 0, 10, 10));
        QVERIFY(area.recordSavedCapture(savedItem(LibraryMediaKind::image, LibraryCaptureSource::area), region));
        QCOMPARE(area.storedRegion(), region);
    }
};

QTEST_GUILESS_MAIN(PreviousCaptureAreaTest)
#include "tst_previouscapturearea.moc"
