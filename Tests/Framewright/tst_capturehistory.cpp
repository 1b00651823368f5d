/*
 * Checks the capture history against a real library index on disk: the model's filters, keys and
 * focus, the empty texts of the view, and the pure functions that choose a tile's crop and
 * captions. Each test starts with three small images in a directory of its own. Tests that change
 * the index do so through a separate store and then emit the library's change signal themselves,
 * which makes the model read it again.
 */
#include "Framewright/History/AppIcons.h"
#include "Framewright/History/CaptureHistoryModel.h"
#include "Framewright/History/CaptureHistoryTileLook.h"
#include "Framewright/History/CaptureHistoryView.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Platform/Media/MediaDecoder.h"
#include "Support/IsolatedEnvironment.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using namespace CaptureHistoryTileLook;

namespace {

// An item with nothing set but its pixel size, where nullopt stands for a size that was never
// stored. The remaining fields keep their defaults, which captionsAndLabels() relies on for the
// word "Screenshot".
LibraryItem sized(std::optional<qint64> width, std::optional<qint64> height)
{
    LibraryItem made;
    made.pixelWidth = width;
    made.pixelHeight = height;
    return made;
}

// Encodes a real 40 x 30 image, the same size that add() states to the store.
QByteArray png()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts the failure alerts that reach the library.
class AlertingLibrary : public StandInLibraryController
{
public:
    using StandInLibraryController::StandInLibraryController;
    int alerts = 0;
    // Only counts and does not call the base class, so a failure shows up in the counter alone.
    void reportFailure(const QString &) override { ++alerts; }
};

// Yields null images and empty details, so the view can be built without decoding media.
class NoDecoder : public MediaDecoder
{
public:
    QImage thumbnail(const QString &, LibraryMediaKind, int) override { return {}; }
    LibraryMediaInfo info(const QString &, LibraryMediaKind) override { return {}; }
};

} // namespace

// The capture history's model (filters, keys, focus, library changes), the looks of its tiles and the
// texts of its empty state.
class CaptureHistoryTest : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_isolated;
    StandInJournal m_journal;
    QString m_root;
    std::unique_ptr<AlertingLibrary> m_library;

    // Writes to the index behind the library's back, so a model that already exists learns of the
    // item only after FramewrightLibraryDidChange. A failed add returns a default item, which
    // init() detects by its null ID. The time passed in decides the item's place, newest first.
    LibraryItem add(const QDateTime &at)
    {
        const LibraryResult<LibraryItem> added
            = LibraryHistoryStore(m_root).addImage(png(), 40, 30, LibraryCaptureSource::area, std::nullopt, at);
        return added ? added.value() : LibraryItem();
    }

private Q_SLOTS:
    void init()
    {
        // A new UUID for each test keeps items and damaged indexes from reaching the next one.
        m_root = m_isolated.dataHome() + QStringLiteral("/Framewright-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_library = std::make_unique<AlertingLibrary>(m_journal, m_root);
        // The items are 100, 99 and 98 seconds old. Their times differ, so the order is fixed, and
        // an item a test adds with the current time is the newest.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-100);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!add(start.addSecs(i)).id.isNull());
    }

    void filterKeysGoByTheUnmodifiedCharacter_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QChar>("character");
        QTest::addColumn<bool>("used");
        // For a key that is not used this is the filter the model starts with, so the row also
        // proves that nothing changed.
        QTest::addColumn<CaptureHistoryFilter>("filter");
        const auto ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+2 screenshots") << ctrl << QChar(u'2') << true << CaptureHistoryFilter::screenshots;
        QTest::newRow("Ctrl+4 GIFs") << ctrl << QChar(u'4') << true << CaptureHistoryFilter::gifs;
        QTest::newRow("Ctrl+5 nothing") << ctrl << QChar(u'5') << false << CaptureHistoryFilter::all;
        QTest::newRow("Ctrl+0 nothing") << ctrl << QChar(u'0') << false << CaptureHistoryFilter::all;
        // Ctrl has to be the only modifier; with Shift added, the same character is ignored.
        QTest::newRow("Ctrl+Shift+2 nothing")
            << int(Qt::ControlModifier | Qt::ShiftModifier) << QChar(u'2') << false << CaptureHistoryFilter::all;
        QTest::newRow("a layout whose number key types a letter")
            << ctrl << QChar(u'\u00e9') << false << CaptureHistoryFilter::all;
    }

    // Each row sends Key_2, whatever its character. Ctrl+4 can therefore select GIFs, and the
    // accented letter nothing, only if the character decides.
    void filterKeysGoByTheUnmodifiedCharacter()
    {
        QFETCH(int, modifiers);
        QFETCH(QChar, character);
        CaptureHistoryModel model(*m_library);
        // The key code Qt reports for the key does not count.
        QTEST(model.handleKey(Qt::Key_2, Qt::KeyboardModifiers(modifiers), character), "used");
        QTEST(model.filter(), "filter");
    }

    void arrowsMoveTheFocusAndStopAtTheEnds()
    {
        CaptureHistoryModel model(*m_library);
        const QList<LibraryItem> items = model.items();
        QCOMPARE(items.size(), 3);
        // With nothing focused, Left enters the row from its far end and Right, further down, from
        // its start.
        QVERIFY(model.handleKey(Qt::Key_Left, Qt::NoModifier, std::nullopt));
        QCOMPARE(model.focused(), items.last().id);
        QVERIFY(model.handleKey(Qt::Key_Left, Qt::NoModifier, std::nullopt));
        QVERIFY(model.handleKey(Qt::Key_Left, Qt::NoModifier, std::nullopt));
        // The focus went from index 2 to 1 to 0, and this fourth press leaves it there instead of
        // wrapping. The key still counts as handled.
        QVERIFY(model.handleKey(Qt::Key_Left, Qt::NoModifier, std::nullopt));
        QCOMPARE(model.focused(), items.first().id);
        // Modifiers make no difference to the arrows.
        QVERIFY(model.handleKey(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, std::nullopt));
        QCOMPARE(model.focused(), items[1].id);
        model.setFocused(std::nullopt);
        QVERIFY(model.handleKey(Qt::Key_Right, Qt::NoModifier, std::nullopt));
        QCOMPARE(model.focused(), items.first().id);
    }

    void returnRestoresTheFocusedItemAndEscapeCloses()
    {
        CaptureHistoryModel model(*m_library);
        QSignalSpy restored(&model, &CaptureHistoryModel::restoreRequested);
        QSignalSpy closed(&model, &CaptureHistoryModel::closeRequested);
        // With nothing focused there is nothing to restore, so the key is left unhandled and emits
        // no signal. The count of 2 below comes only from the two later presses.
        QVERIFY(!model.handleKey(Qt::Key_Return, Qt::NoModifier, std::nullopt));
        // From no focus, one step forward lands on the first item.
        model.move(1);
        QVERIFY(model.handleKey(Qt::Key_Return, Qt::NoModifier, std::nullopt));
        QVERIFY(model.handleKey(Qt::Key_Enter, Qt::KeypadModifier, std::nullopt));
        QCOMPARE(restored.count(), 2);
        QCOMPARE(restored.at(1).at(0).value<LibraryItem>().id, model.items().first().id);
        // Restoring does not ask to close as well; the model leaves that to Escape.
        QCOMPARE(closed.count(), 0);
        QVERIFY(model.handleKey(Qt::Key_Escape, Qt::NoModifier, std::nullopt));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!model.handleKey(Qt::Key_Space, Qt::NoModifier, std::nullopt));
    }

    void aNewCaptureComesFirstAndATrashedFocusIsCleared()
    {
        CaptureHistoryModel model(*m_library);
        model.move(1);
        // The focus is kept by ID, not by position: this item moves from index 0 to 1 when the new
        // capture arrives and must stay focused.
        const QUuid focused = *model.focused();
        const LibraryItem newest = add(QDateTime::currentDateTime());
        Q_EMIT m_library->FramewrightLibraryDidChange();
        QCOMPARE(model.items().size(), 4);
        QCOMPARE(model.items().first().id, newest.id);
        QCOMPARE(model.focused(), focused);
        LibraryHistoryStore store(m_root);
        QList<LibraryItem> kept = store.load().value();
        // Drops the focused item from the index, leaving three of four. After the next signal its
        // ID is no longer found, so the focus must be cleared and not pass to a neighbour.
        kept.removeIf([focused](const LibraryItem &one) { return one.id == focused; });
        QVERIFY(store.save(kept));
        Q_EMIT m_library->FramewrightLibraryDidChange();
        QCOMPARE(model.items().size(), 3);
        QCOMPARE(model.focused(), std::nullopt);
    }

    void theSameFilterDoesNotRebuildAndAnotherKeepsAFocusThatPasses()
    {
        CaptureHistoryModel model(*m_library);
        model.move(1);
        QSignalSpy rebuilt(&model, &CaptureHistoryModel::itemsChanged);
        // The model starts with this filter, so setting it again must not emit itemsChanged.
        model.setFilter(CaptureHistoryFilter::all);
        QCOMPARE(rebuilt.count(), 0);
        // All three items are images and pass, so the focused one remains. None passes as a
        // recording, so the next filter empties the list and clears the focus.
        model.setFilter(CaptureHistoryFilter::screenshots);
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(model.focused());
        model.setFilter(CaptureHistoryFilter::recordings);
        QVERIFY(model.items().isEmpty());
        QCOMPARE(model.focused(), std::nullopt);
    }

    void anUnreadableIndexGivesAnEmptyHistoryWithoutAnAlert()
    {
        QFile index(LibraryHistoryStore(m_root).indexPath());
        // Truncating replaces the valid index from init(), and the close below flushes the text
        // before the model reads it.
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("not an index");
        index.close();
        CaptureHistoryModel model(*m_library);
        QVERIFY(model.items().isEmpty());
        // Reading again after a change must be as silent as the first read in the constructor.
        Q_EMIT m_library->FramewrightLibraryDidChange();
        QCOMPARE(m_library->alerts, 0);
    }

    void emptyStates()
    {
        Thumbnails thumbnails(std::make_shared<NoDecoder>());
        AppIcons icons;
        CaptureHistoryModel model(*m_library);
        // Takes references to the model, thumbnails and icons. They are declared first, so they
        // outlive the view.
        CaptureHistoryView view(model, thumbnails, icons, QSize(1200, 248));
        // The library holds only PNG images, so this filter leaves the row empty and the text
        // names the filter.
        model.setFilter(CaptureHistoryFilter::gifs);
        QCOMPARE(view.emptyTitle(), QStringLiteral("No GIFs yet"));
        QCOMPARE(view.emptyDetail(), QStringLiteral("Pick another filter to see the rest."));
        model.setFilter(CaptureHistoryFilter::all);
        // Lazily built: tiles exist only for what is in reach of the visible row.
        QVERIFY(!view.row()->tiles().isEmpty());
        QVERIFY(view.row()->tiles().size() <= 3);
    }

    // The shape of the image, width over height, decides. 1000 x 800 is 1.25 and keeps its top,
    // 1280 x 1000 is 1.28 and is centred, and 3000 x 1000 is 3 and keeps its start. The limit
    // between top and centre thus lies between 1.25 and 1.28.
    void anchor_data()
    {
        QTest::addColumn<LibraryItem>("item");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<Anchor>("expected");
        QTest::newRow("1000 x 800 from the top") << sized(1000, 800) << QSize() << Anchor::top;
        QTest::newRow("1280 x 1000 about the centre") << sized(1280, 1000) << QSize() << Anchor::centre;
        QTest::newRow("3000 x 1000 from the start") << sized(3000, 1000) << QSize() << Anchor::leading;
        QTest::newRow("a tall scrolling capture from the top") << sized(800, 6000) << QSize() << Anchor::top;
        // The thumbnail stands in for the missing size: 768 / 200 is 3.84, which is wide.
        QTest::newRow("no stored size: the thumbnail's") << sized({}, {}) << QSize(768, 200) << Anchor::leading;
        QTest::newRow("nothing known: the centre") << sized({}, {}) << QSize() << Anchor::centre;
    }

    void anchor()
    {
        QFETCH(LibraryItem, item);
        QFETCH(QSize, thumbnail);
        // The namespace has to be written out, because inside the class the plain name finds the
        // test method. The same holds for crop().
        QTEST(CaptureHistoryTileLook::anchor(item, thumbnail), "expected");
    }

    // The result is the part of the image that fills the tile, in image pixels. The tile's ratio
    // is 208 / 130 = 1.6. A 1000 x 1000 image keeps its width and 1000 / 1.6 = 625 rows; a 3000 x
    // 1000 one keeps its height and 1000 * 1.6 = 1600 columns. Centred, these start at (3000 -
    // 1600) / 2 = 700.
    void crop()
    {
        const QSizeF tile(208, 130);
        QCOMPARE(CaptureHistoryTileLook::crop(QSizeF(1000, 1000), tile, Anchor::top), QRectF(0, 0, 1000, 625));
        QCOMPARE(CaptureHistoryTileLook::crop(QSizeF(3000, 1000), tile, Anchor::leading), QRectF(0, 0, 1600, 1000));
        QCOMPARE(CaptureHistoryTileLook::crop(QSizeF(3000, 1000), tile, Anchor::centre), QRectF(700, 0, 1600, 1000));
    }

    void captionsAndLabels()
    {
        // 65.4 seconds become one minute and five seconds. Without a duration only the word for
        // the kind is left.
        QCOMPARE(mediaLabel(LibraryMediaKind::movie, 65.4), QStringLiteral("1:05"));
        QCOMPARE(mediaLabel(LibraryMediaKind::movie, std::nullopt), QStringLiteral("Recording"));
        QCOMPARE(mediaLabel(LibraryMediaKind::gif, 3.0), QStringLiteral("GIF \u00b7 0:03"));
        QCOMPARE(mediaLabel(LibraryMediaKind::gif, std::nullopt), QStringLiteral("GIF"));
        LibraryItem window = sized(10, 10);
        window.source = LibraryCaptureSource::window;
        window.createdAt = QDateTime::currentDateTime();
        window.app = CaptureApp(QStringLiteral("Mail"), QStringLiteral("org.example.Mail"), QStringLiteral("Inbox"));
        // The current time and the locale are passed in, so neither the clock nor the system
        // language can change the text.
        QCOMPARE(accessibleLabel(window, window.createdAt.addSecs(5), QLocale(QLocale::English)),
            QStringLiteral("Window, Just now, from Mail"));
        QCOMPARE(tooltip(window), QStringLiteral("From Mail \u00b7 Inbox"));
        LibraryItem text = sized(10, 10);
        text.source = LibraryCaptureSource::text;
        // The source alone changes the word here, as both items are otherwise built alike.
        QCOMPARE(LibraryItems::kindWord(text), QStringLiteral("Text capture"));
        QCOMPARE(LibraryItems::kindWord(sized(10, 10)), QStringLiteral("Screenshot"));
        QCOMPARE(tooltip(text), QString());
        // An application that cannot be found has no icon, and no badge.
        AppIcons icons;
        QVERIFY(icons.icon(window.app.value()).isNull());
    }
};

QTEST_MAIN(CaptureHistoryTest)
#include "tst_capturehistory.moc"
