#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/SafekeptCaptures.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "LibraryFakes.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

class FakeCards : public QuickAccessPresenter
{
public:
    QStringList events;

    void playShutter(const QImage &, const QRectF &from, quint32 displayID, std::function<void()> landed) override
    {
        events << QStringLiteral("shutter %1,%2 %3x%4 on %5")
                      .arg(from.x())
                      .arg(from.y())
                      .arg(from.width())
                      .arg(from.height())
                      .arg(displayID);
        landed();
    }
    void show(const PresentedCard &card, quint32 displayID, CardArrival arrival, bool highlight) override
    {
        events << QStringLiteral("card %1 %2x%3 on %4 %5 %6")
                      .arg(arrival == CardArrival::landed ? QStringLiteral("landed") : QStringLiteral("slide"))
                      .arg(card.pointSize.width())
                      .arg(card.pointSize.height())
                      .arg(displayID)
                      .arg(card.status.value_or(QStringLiteral("-")))
                      .arg(highlight ? QStringLiteral("highlighted") : QString());
    }
    void showRecording(const PresentedRecording &, quint32 displayID) override
    {
        events << QStringLiteral("recording card on %1").arg(displayID);
    }
};

// A 2× display numbered 1 (1000 × 800 points at the global origin) and the pointer on display 7 (1×).
constexpr quint32 retinaDisplay = 1;
constexpr quint32 pointerDisplay = 7;

// Two displays: a Retina one where captures are taken, and the one under the pointer.
class FakeDisplays : public DisplayPlaces
{
public:
    std::optional<qreal> scale(quint32 id) override
    {
        if (id == retinaDisplay)
            return 2.0;
        if (id == ::pointerDisplay)
            return 1.0;
        return std::nullopt;
    }
    std::optional<QRectF> frame(quint32 id) override
    {
        if (id == retinaDisplay)
            return QRectF(0, 0, 1000, 800);
        if (id == ::pointerDisplay)
            return QRectF(1000, 0, 500, 500);
        return std::nullopt;
    }
    std::pair<quint32, qreal> pointerDisplay() override { return { ::pointerDisplay, 1.0 }; }
};

// Names the application by where it was asked, and notes a lookup made on the GUI thread: the window
// list is read from a server that may be busy, never there.
class FakeApps : public CaptureAppQueries
{
public:
    explicit FakeApps(std::atomic_bool &lookedUpOnGuiThread) : m_lookedUpOnGuiThread(lookedUpOnGuiThread) { }
    CaptureAppQuery areaQuery(const CaptureRegion &) const override { return lookup(QStringLiteral("Area App")); }
    CaptureAppQuery screenQuery(const CaptureRegion &) const override { return lookup(QStringLiteral("Screen App")); }

private:
    CaptureAppQuery lookup(const QString &name) const
    {
        return [flag = &m_lookedUpOnGuiThread, name] {
            if (QThread::currentThread() == qApp->thread())
                *flag = true;
            return std::optional<CaptureApp>(CaptureApp(name));
        };
    }
    std::atomic_bool &m_lookedUpOnGuiThread;
};

// The background reader's clock: its pending pass starts when the test says.
class PassClock final : public LibraryTextReader::Clock
{
public:
    void schedule(std::chrono::milliseconds, std::function<void()> fire) override { pending = std::move(fire); }
    void fire()
    {
        if (std::function<void()> start = std::exchange(pending, {}))
            start();
    }
    std::function<void()> pending;
};

// The background reader's files, each read counted and answered at once.
class CountedFiles final : public LibraryFileTextReading
{
public:
    QFuture<std::optional<QString>> readFile(const QString &) override
    {
        ++reads;
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("read in the background")));
    }
    int reads = 0;
};

} // namespace

Q_DECLARE_METATYPE(SelectionMode)
Q_DECLARE_METATYPE(LibraryCaptureSource)
Q_DECLARE_METATYPE(AfterCaptureSettings)

// The delivery of a finished screenshot: what is stored, then the after-capture matrix, the modes
// with their own endings, the card's arrival and the previous area.
class ScreenshotDeliveryTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<PreviousCaptureArea> m_previousArea;
    // The recognition the library asks for, answered by the test; it outlives the library.
    FakeTextRecognizing m_recognizer;
    std::unique_ptr<CaptureLibrary> m_library;
    std::unique_ptr<ScreenshotDelivery> m_delivery;
    FakeCards m_cards;
    QStringList m_events; // library and delivery side effects in order
    int m_shutters = 0;
    // The window list is read from a server that may be busy: never on the GUI thread.
    std::atomic_bool m_lookedUpOnGuiThread = false;
    FakeApps m_apps { m_lookedUpOnGuiThread };
    FakeDisplays m_displays;
    int m_previousChanges = 0;
    QString m_recognized;
    qsizetype m_recordsAtReading = -1; // the library's records when the last reading began
    std::shared_ptr<QPromise<QString>> m_heldReading; // a reading that answers when the test says
    QString m_exports;

    QList<LibraryItem> records() const { return m_library->store().load().value(); }

    void deliverAndWait(const QImage &image, SelectionMode mode, LibraryCaptureSource source,
        const std::optional<CaptureRegion> &region, const std::optional<AfterCaptureSettings> &after = std::nullopt,
        const std::optional<CaptureApp> &app = std::nullopt)
    {
        QSignalSpy finished(m_delivery.get(), &ScreenshotDelivery::finished);
        m_delivery->deliver(image, mode, source, region, app, after);
        QVERIFY(finished.wait(5000));
    }

    static AfterCaptureSettings after(bool quickAccess, bool copy, bool save, bool open, bool pin)
    {
        AfterCaptureSettings settings;
        settings.quickAccess = quickAccess;
        settings.copy = copy;
        settings.save = save;
        settings.open = open;
        settings.pin = pin;
        return settings;
    }

    // An area of the 2× display and its pixels.
    static CaptureRegion region() { return CaptureRegion(retinaDisplay, QRectF(10, 20, 100, 50)); }
    static QImage picture() { return PatternWindow::pattern(QSize(200, 100)); }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_exports = m_isolated->root() + QStringLiteral("/Exports");
        QDir().mkpath(m_exports);
        m_preferences->set(QStringLiteral("exportDirectory"), m_exports);
        m_previousArea = std::make_unique<PreviousCaptureArea>(*m_preferences);
        m_events.clear();
        m_cards.events.clear();
        m_shutters = 0;
        m_previousChanges = 0;
        m_recognized.clear();

        m_recordsAtReading = -1;
        m_heldReading.reset();
        m_recognizer.text = [this](const QImage &) {
            m_recordsAtReading = records().size();
            return m_heldReading ? m_heldReading->future() : QtFuture::makeReadyFuture(m_recognized);
        };
        CaptureLibrary::Environment library;
        library.recognizer = &m_recognizer;
        m_library = std::make_unique<CaptureLibrary>(
            library, *m_preferences, m_isolated->dataHome() + QStringLiteral("/Framewright"));
        QTRY_VERIFY(m_library->recordsKnown());
        connect(m_library.get(), &CaptureLibrary::alertWanted, this,
            [this](const QString &text) { m_events << QStringLiteral("alert ") + text; });
        connect(m_library.get(), &CaptureLibrary::pinWanted, this,
            [this](const QImage &image, const std::optional<QRect> &frame) {
                m_events << QStringLiteral("pin %1x%2 %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(frame ? "at" : "default");
            });
        connect(m_library.get(), &CaptureLibrary::editorWanted, this,
            [this](const QImage &, const std::optional<LibraryItem> &item) {
                m_events << QStringLiteral("editor %1").arg(item ? QStringLiteral("item") : QStringLiteral("none"));
            });
        connect(m_library.get(), &CaptureLibrary::recognizedTextWanted, this,
            [this](const QString &text) { m_events << QStringLiteral("toast ") + text; });

        m_lookedUpOnGuiThread = false;
        // The menus learn of a new previous area from the preferences.
        connect(m_preferences.get(), &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
            if (keys.contains(PreviousCaptureArea::key()))
                ++m_previousChanges;
        });
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts { &m_apps, &m_displays, &m_cards }, *m_library, *m_previousArea, *m_preferences);
        connect(m_delivery.get(), &ScreenshotDelivery::shutter, this, [this] { ++m_shutters; });
        connect(m_delivery.get(), &ScreenshotDelivery::notice, this,
            [this](const QString &title, const QString &message, const QString &symbol) {
                m_events << QStringLiteral("notice %1|%2|%3").arg(title, message, symbol);
            });
        connect(m_delivery.get(), &ScreenshotDelivery::savedToExportFolder, this,
            [this](const QString &path) { m_events << QStringLiteral("saved ") + QFileInfo(path).dir().dirName(); });
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        m_delivery.reset();
        m_library.reset();
        m_previousArea.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void afterCaptureActions_data()
    {
        QTest::addColumn<AfterCaptureSettings>("settings");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("exported");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("cards");
        const QString landed = QStringLiteral("shutter 10,730 100x50 on 1");
        const QString card = QStringLiteral("card landed 100x50 on 1 - highlighted");
        const QString copiedNotice = QStringLiteral("notice Copied|The capture is on the clipboard.|doc.on.clipboard");
        QTest::newRow("defaults: copy and a card")
            << after(true, true, false, false, false) << true << 0 << QStringList() << QStringList { landed, card };
        QTest::newRow("copy only: the notice")
            << after(false, true, false, false, false) << true << 0 << QStringList { copiedNotice } << QStringList();
        QTest::newRow("copy and pin: the notice and the pin")
            << after(false, true, false, false, true) << true << 0
            << QStringList { copiedNotice, QStringLiteral("pin 200x100 default") } << QStringList();
        QTest::newRow("save only: the saved notice")
            << after(false, false, true, false, false) << false << 1 << QStringList { QStringLiteral("saved Exports") }
            << QStringList();
        QTest::newRow("save and a card: the folder on the card")
            << after(true, false, true, false, false) << false << 1 << QStringList()
            << QStringList { landed, QStringLiteral("card landed 100x50 on 1 Saved to Exports highlighted") };
        QTest::newRow("open only") << after(false, false, false, true, false) << false << 0
                                   << QStringList { QStringLiteral("editor item") } << QStringList();
        QTest::newRow("open wins over the card") << after(true, false, false, true, false) << false << 0
                                                 << QStringList { QStringLiteral("editor item") } << QStringList();
        QTest::newRow("open, card and save: the saved notice")
            << after(true, false, true, true, false) << false << 1
            << QStringList { QStringLiteral("editor item"), QStringLiteral("saved Exports") } << QStringList();
    }

    void afterCaptureActions()
    {
        QFETCH(AfterCaptureSettings, settings);
        QFETCH(bool, copied);
        QFETCH(int, exported);
        QFETCH(QStringList, events);
        QFETCH(QStringList, cards);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region(), settings);
        QCOMPARE(m_shutters, 1);
        QCOMPARE(records().size(), 1);
        QCOMPARE(*records().first().app, CaptureApp(QStringLiteral("Area App")));
        QVERIFY(!m_lookedUpOnGuiThread);
        QCOMPARE(QGuiApplication::clipboard()->image().isNull(), !copied);
        if (copied) {
            QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture()));
            // Other programs get the library's own file, byte for byte.
            QFile stored(m_library->store().filePath(records().first()));
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), stored.readAll());
        }
        QCOMPARE(QDir(m_exports).entryList(QDir::Files).size(), exported);
        QCOMPARE(m_events, events);
        QCOMPARE(m_cards.events, cards);
    }

    void storedSettingsApplyWhenNoneAreGiven()
    {
        m_preferences->set(QStringLiteral("afterScreenshotQuickAccess"), false);
        m_preferences->set(QStringLiteral("afterScreenshotSave"), true);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region());
        QCOMPARE(m_events, QStringList { QStringLiteral("saved Exports") });
        QVERIFY(m_cards.events.isEmpty());
    }

    void theAreaBecomesThePreviousAreaOnlyForAreasAndTimers_data()
    {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<LibraryCaptureSource>("source");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("area") << SelectionMode::capture << LibraryCaptureSource::area << true;
        QTest::newRow("self-timer") << SelectionMode::timer << LibraryCaptureSource::timer << true;
        QTest::newRow("full screen") << SelectionMode::capture << LibraryCaptureSource::fullscreen << false;
        QTest::newRow("pin") << SelectionMode::pin << LibraryCaptureSource::pin << false;
    }

    void theAreaBecomesThePreviousAreaOnlyForAreasAndTimers()
    {
        QFETCH(SelectionMode, mode);
        QFETCH(LibraryCaptureSource, source);
        QFETCH(bool, remembered);
        deliverAndWait(picture(), mode, source, region());
        QCOMPARE(m_previousArea->storedRegion().has_value(), remembered);
        QCOMPARE(m_previousChanges, remembered ? 1 : 0);
        if (remembered)
            QCOMPARE(*m_previousArea->storedRegion(), region());
    }

    void fullScreenNamesTheScreensApplication()
    {
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::fullscreen, region());
        QCOMPARE(*records().first().app, CaptureApp(QStringLiteral("Screen App")));
        QVERIFY(!m_lookedUpOnGuiThread);
        QCOMPARE(*records().first().source, LibraryCaptureSource::fullscreen);
        // A window capture brings its own application and no region.
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::window, std::nullopt, std::nullopt,
            CaptureApp(QStringLiteral("Given")));
        QCOMPARE(*records().first().app, CaptureApp(QStringLiteral("Given")));
    }

    void processingAtTheDisplaysScaleButNotForText()
    {
        m_preferences->set(QStringLiteral("screenshotRetinaAt1x"), true);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region());
        QCOMPARE(records().first().pixelWidth, 100);
        deliverAndWait(picture(), SelectionMode::text, LibraryCaptureSource::area, region());
        QCOMPARE(records().first().pixelWidth, 200);
        QCOMPARE(*records().first().source, LibraryCaptureSource::text);
    }

    void textIsReadCopiedAndShown()
    {
        m_recognized = QStringLiteral("Hello\tWorld");
        deliverAndWait(picture(), SelectionMode::text, LibraryCaptureSource::text, region());
        QCOMPARE(QGuiApplication::clipboard()->text(), m_recognized);
        QCOMPARE(m_events, QStringList { QStringLiteral("toast Hello\tWorld") });
        QCOMPARE(records().first().ocrText, m_recognized);
        QVERIFY(m_cards.events.isEmpty());
        QVERIFY(!m_previousArea->storedRegion());

        // No text: the clipboard keeps what it had, the empty text is stored.
        m_events.clear();
        m_recognized.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        deliverAndWait(picture(), SelectionMode::text, LibraryCaptureSource::text, region());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(m_events, QStringList { QStringLiteral("toast ") });
        QCOMPARE(records().first().ocrText, QString());
    }

    // The reading starts as the capture arrives, beside the store; the text reaches the clipboard as
    // soon as it is read and joins the record whichever of the two answers last.
    void theTextIsReadBesideTheStore()
    {
        m_recognized = QStringLiteral("Invoice 4711");
        deliverAndWait(picture(), SelectionMode::text, LibraryCaptureSource::text, region());
        QCOMPARE(m_recordsAtReading, 0);
        QCOMPARE(records().first().ocrText, m_recognized);

        // Read after the record is stored.
        m_heldReading = std::make_shared<QPromise<QString>>();
        m_heldReading->start();
        QSignalSpy finished(m_delivery.get(), &ScreenshotDelivery::finished);
        m_delivery->deliver(
            picture(), SelectionMode::text, LibraryCaptureSource::text, region(), std::nullopt, std::nullopt);
        QTRY_COMPARE(records().size(), 2);
        QCOMPARE(QGuiApplication::clipboard()->text(), m_recognized);
        m_heldReading->addResult(QStringLiteral("Second page"));
        m_heldReading->finish();
        QVERIFY(finished.wait(5000));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Second page"));
        QCOMPARE(records().first().ocrText, QStringLiteral("Second page"));
        QCOMPARE(m_events.last(), QStringLiteral("toast Second page"));
        QCOMPARE(finished.size(), 1);
    }

    // A text capture whose recognition takes longer than the background reader waits after a change
    // is read once: the reader's pass meanwhile leaves the record to it. A capture whose delivery ends
    // before its text is stored gives the record back to the reader.
    void aTextCaptureIsReadOnce()
    {
        auto clock = std::make_shared<PassClock>();
        CountedFiles files;
        LibraryTextReader::Options options;
        options.clock = clock;
        LibraryTextReader reader(*m_library, files, options);

        for (const bool delivered : { true, false }) {
            m_heldReading = std::make_shared<QPromise<QString>>();
            m_heldReading->start();
            QSignalSpy finished(m_delivery.get(), &ScreenshotDelivery::finished);
            const qsizetype before = records().size();
            m_delivery->deliver(
                picture(), SelectionMode::text, LibraryCaptureSource::text, region(), std::nullopt, std::nullopt);
            QTRY_COMPARE(records().size(), before + 1);
            // The record's change brings a pass while the recognition still runs.
            QTRY_VERIFY(clock->pending);
            clock->fire();
            QTRY_VERIFY(!reader.isReading());
            QCOMPARE(files.reads, 0);
            if (delivered) {
                m_heldReading->addResult(QStringLiteral("Slow page"));
                m_heldReading->finish();
                QVERIFY(finished.wait(5000));
                QCOMPARE(records().first().ocrText, QStringLiteral("Slow page"));
                QVERIFY(!m_library->textReadingClaimed(records().first()));
                // The text's own change brings a pass that finds nothing to read.
                QTRY_VERIFY(clock->pending);
                clock->fire();
                QTRY_VERIFY(!reader.isReading());
                QCOMPARE(files.reads, 0);
                continue;
            }
            m_delivery.reset();
            QTRY_VERIFY(!m_library->textReadingClaimed(records().first()));
            QTRY_VERIFY(clock->pending);
            clock->fire();
            QTRY_VERIFY(!reader.isReading());
            QCOMPARE(files.reads, 1);
            QTRY_COMPARE(records().first().ocrText, QStringLiteral("read in the background"));
            m_heldReading->addResult(QStringLiteral("Too late"));
            m_heldReading->finish();
        }
    }

    void aTextCaptureTheLibraryCannotTakeIsStillCopied()
    {
        m_library.reset();
        const QString root = m_isolated->root() + QStringLiteral("/Library");
        QFile blocker(root);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m_recognizer.text = [](const QImage &) { return QtFuture::makeReadyFuture(QStringLiteral("Words")); };
        CaptureLibrary::Environment library;
        library.recognizer = &m_recognizer;
        m_library = std::make_unique<CaptureLibrary>(library, *m_preferences, root);
        QTRY_VERIFY(m_library->recordsKnown());
        connect(m_library.get(), &CaptureLibrary::alertWanted, this,
            [this](const QString &) { m_events << QStringLiteral("alert"); });
        connect(m_library.get(), &CaptureLibrary::recognizedTextWanted, this,
            [this](const QString &text) { m_events << QStringLiteral("toast ") + text; });
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts(), *m_library, *m_previousArea, *m_preferences);
        deliverAndWait(picture(), SelectionMode::text, LibraryCaptureSource::text, region());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Words"));
        QVERIFY(m_events.contains(QStringLiteral("toast Words")));
        QVERIFY(m_events.contains(QStringLiteral("alert")));
    }

    void pinModePinsAndNothingElse()
    {
        deliverAndWait(picture(), SelectionMode::pin, LibraryCaptureSource::area, region());
        QCOMPARE(m_events, QStringList { QStringLiteral("pin 200x100 default") });
        QCOMPARE(*records().first().source, LibraryCaptureSource::pin);
        QVERIFY(m_cards.events.isEmpty());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    }

    void cardsSlideInWhenTheImageIsNotTheArea()
    {
        // A tall scrolling capture: the card slides in on the region's display, in points.
        deliverAndWait(PatternWindow::pattern(QSize(200, 1000)), SelectionMode::scroll, LibraryCaptureSource::scrolling,
            region(), after(true, false, false, false, false));
        QCOMPARE(m_cards.events, QStringList { QStringLiteral("card slide 100x500 on 1 - highlighted") });
        // Without a region, on the pointer's display.
        m_cards.events.clear();
        deliverAndWait(PatternWindow::pattern(QSize(300, 200)), SelectionMode::capture, LibraryCaptureSource::window,
            std::nullopt, after(true, false, false, false, false));
        QCOMPARE(m_cards.events, QStringList { QStringLiteral("card slide 300x200 on 7 - highlighted") });
    }

    void aLibraryThatFailsKeepsTheCapture_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where the library folder should be") << "blocked"
                                                                   << "";
        // The reader's own words, with where the index went wrong, reach the user.
        QTest::newRow("a damaged index") << "damaged"
                                         << "history.json) is damaged. It was left as it is. The "
                                            "library index is damaged (record 1, byte ";
    }

    void aLibraryThatFailsKeepsTheCapture()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        m_library.reset();
        QStringList alerts;
        QString root = m_isolated->root() + QStringLiteral("/Library");
        if (damage == QLatin1String("blocked")) {
            QFile blocker(root);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(root));
            QFile index(root + QStringLiteral("/history.json"));
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write("[{\"id\": ");
        }
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, root);
        QTRY_VERIFY(m_library->recordsKnown());
        connect(
            m_library.get(), &CaptureLibrary::alertWanted, this, [&alerts](const QString &text) { alerts << text; });
        connect(m_library.get(), &CaptureLibrary::pinWanted, this,
            [this](const QImage &, const std::optional<QRect> &) { m_events << QStringLiteral("pin"); });
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts { nullptr, nullptr, &m_cards }, *m_library, *m_previousArea, *m_preferences);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region(),
            after(true, true, true, false, true));

        // Copied, exported and pinned all the same; no card, since there is no library item.
        QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture()));
        QCOMPARE(QDir(m_exports).entryList(QDir::Files).size(), 1);
        QCOMPARE(m_events, QStringList { QStringLiteral("pin") });
        QVERIFY(m_cards.events.isEmpty());
        QVERIFY(!m_previousArea->storedRegion());

        // The picture waits in the data folder, where a reboot does not reach it (not the temporary
        // folder), and the alert says where and why.
        const QDir unsaved(CaptureLibrary::unsavedFolder());
        QVERIFY(unsaved.absolutePath().startsWith(m_isolated->dataHome() + QLatin1Char('/')));
        const QStringList kept = unsaved.entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(samePixels(QImage(unsaved.filePath(kept.first())), picture()));
        QCOMPARE(QFileInfo(unsaved.absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().startsWith(QStringLiteral("Lumatrope could not save this capture to the library.")),
            qPrintable(alerts.first()));
        QVERIFY2(alerts.first().contains(unsaved.filePath(kept.first())), qPrintable(alerts.first()));
        QVERIFY2(alerts.first().contains(reason), qPrintable(alerts.first()));

        // Once the library takes captures again, the kept picture goes into it with the next capture.
        m_library.reset();
        if (damage == QLatin1String("blocked"))
            QVERIFY(QFile::remove(root));
        else
            QVERIFY(QFile::remove(root + QStringLiteral("/history.json")));
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, root);
        QTRY_VERIFY(m_library->recordsKnown());
        connect(
            m_library.get(), &CaptureLibrary::alertWanted, this, [&alerts](const QString &text) { alerts << text; });
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts { nullptr, nullptr, &m_cards }, *m_library, *m_previousArea, *m_preferences);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region(),
            after(false, false, false, false, false));
        QTRY_COMPARE(m_library->store().load().value().size(), 2);
        QVERIFY(unsaved.entryList(QDir::Files).isEmpty());
        QCOMPARE(alerts.size(), 1);
    }

    void theCopyAndExportGoOnWhileTheAlertShows()
    {
        m_library.reset();
        const QString root = m_isolated->root() + QStringLiteral("/Library");
        QVERIFY(QDir().mkpath(root));
        QFile index(root + QStringLiteral("/history.json"));
        QVERIFY(index.open(QIODevice::WriteOnly) && index.write("[{\"id\": ") > 0);
        index.close();
        int alerts = 0;
        bool exportedWhileShown = false;
        bool copiedWhileShown = false;
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, root);
        QTRY_VERIFY(m_library->recordsKnown());
        // The program's alert is modal: its own event loop turns until it is answered.
        connect(m_library.get(), &CaptureLibrary::alertWanted, this, [&](const QString &) {
            ++alerts;
            exportedWhileShown
                = QTest::qWaitFor([this] { return !QDir(m_exports).entryList(QDir::Files).isEmpty(); }, 5000);
            copiedWhileShown = samePixels(QGuiApplication::clipboard()->image(), picture());
        });
        QGuiApplication::clipboard()->clear();
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts { nullptr, nullptr, &m_cards }, *m_library, *m_previousArea, *m_preferences);
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region(),
            after(false, true, true, false, false));
        QCOMPARE(alerts, 1);
        QVERIFY(exportedWhileShown);
        QVERIFY(copiedWhileShown);
    }

    void theShutterSoundsOnceThePictureIsOnDisk()
    {
        QStringList keptAtShutter;
        QImage keptPicture;
        qsizetype storedAtShutter = 0;
        m_delivery = std::make_unique<ScreenshotDelivery>(
            ScreenshotDelivery::Parts { nullptr, nullptr, &m_cards }, *m_library, *m_previousArea, *m_preferences);
        connect(m_delivery.get(), &ScreenshotDelivery::shutter, this, [&] {
            ++m_shutters;
            const QDir folder(SafekeptCaptures::folder());
            keptAtShutter = folder.entryList({ QStringLiteral("*.pixels") }, QDir::Files);
            QFile kept(folder.filePath(keptAtShutter.value(0)));
            if (kept.open(QIODevice::ReadOnly))
                keptPicture = SafekeptCaptures::deserialize(kept.readAll());
            // On a busy machine the writer may have stored the picture, and let its copy go, before
            // this thread hears the shutter: then the library holds it.
            storedAtShutter = m_library->store().load().value().size();
        });
        deliverAndWait(picture(), SelectionMode::capture, LibraryCaptureSource::area, region(),
            after(false, false, false, false, false));
        QTRY_COMPARE(m_shutters, 1);
        QVERIFY(keptAtShutter.size() <= 1);
        QVERIFY2(
            keptPicture == picture() || storedAtShutter == 1, "the shutter sounded before the picture was on disk");
        // Once the library holds the capture, the copy has gone.
        QCOMPARE(records().size(), 1);
        QVERIFY(QDir(SafekeptCaptures::folder()).entryList({ QStringLiteral("*.pixels") }, QDir::Files).isEmpty());
    }

    void shownMeansTheSameShape()
    {
        const CaptureRegion area(1, QRectF(0, 0, 100, 50));
        QVERIFY(ScreenshotDelivery::isShown(area, QImage(200, 100, QImage::Format_RGB32)));
        QVERIFY(ScreenshotDelivery::isShown(area, QImage(202, 100, QImage::Format_RGB32)));
        QVERIFY(!ScreenshotDelivery::isShown(area, QImage(210, 100, QImage::Format_RGB32)));
        QVERIFY(
            !ScreenshotDelivery::isShown(CaptureRegion(1, QRectF(0, 0, 0, 50)), QImage(2, 1, QImage::Format_RGB32)));
    }
};

QTEST_MAIN(ScreenshotDeliveryTest)
#include "tst_screenshotdelivery.moc"
