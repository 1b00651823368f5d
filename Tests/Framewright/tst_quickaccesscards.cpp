/*
 * Checks the quick-access cards from the bottom up: captions and placement first, then the drag
 * pictures and mouse handling, and last the whole card view with its controls and notices. A
 * typical test builds a card from a plain coloured picture, wraps it in a view or a single button,
 * sends it events or changes the card, and compares geometry, labels, pixels or recorded signals.
 * Slots ending in _data fill the table whose rows the slot of the same base name then runs
 * through. Fades, polling and the background curtain picture need the event loop, so those checks
 * wait instead of comparing at once.
 */
#include "Framewright/Design/StackedDragImage.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/CardPieces.h"
#include "Framewright/QuickAccess/ClickOrDrag.h"
#include "Framewright/QuickAccess/HoverTracker.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessCardView.h"
#include "Framewright/QuickAccess/QuickAccessDrag.h"
#include "Framewright/QuickAccess/QuickAccessModel.h"
#include "Framewright/QuickAccess/QuickAccessPlacement.h"
#include "Framewright/QuickAccess/QuickAccessThumbnail.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Opaque colours survive the premultiplied format unchanged, so tests can compare pixels for exact
// equality.
QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The time defaults to a fixed 14:05 so that a caption can be predicted. The record says 1280 ×
// 720 on purpose: the tests pass other sizes for the picture, which shows where a card takes its
// size from. Each call makes a new id, so two records are never the same capture.
LibraryItem item(LibraryMediaKind kind, const QDateTime &at = QDateTime(QDate(2026, 3, 1), QTime(14, 5)))
{
    return LibraryItem(QUuid::createUuid(), kind, "r/x", at, 1280, 720);
}

// Delivers one left-button event straight to the widget, even at a point outside it, as happens
// while a pressed widget holds the mouse. The buttons argument is the state after the event, so a
// release has to pass Qt::NoButton.
void mouse(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF global = widget->mapToGlobal(at);
    // Qt wants the position three times: in the widget, in its window and on the screen. The event
    // can live on the stack because sendEvent handles it before returning and takes no ownership.
    QMouseEvent event(type, at, widget->mapTo(widget->window(), at), global, Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The class has no fields and no init or cleanup, so each test stands alone and can be run by
// itself or in any order.
class QuickAccessCardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionsAndBadges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("duration"); // below 0: a screenshot card
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("badge");
        // Sizes in points are rounded to whole numbers for the caption: 799.5 becomes 800 here,
        // while 719.49 in the next row becomes 719.
        QTest::newRow("screenshot") << 0 << -1.0 << QSizeF(799.5, 599.5) << "800 × 600"
                                    << "";
        QTest::newRow("screenshot below half") << 0 << -1.0 << QSizeF(1279.4, 719.49) << "1279 × 719"
                                               << "";
        // The duration is rounded to whole seconds before it is split into minutes: 59.6 becomes
        // 60 and so 1:00, never 0:60.
        QTest::newRow("movie rounds up") << 1 << 59.6 << QSizeF() << "1:00"
                                         << "1:00";
        QTest::newRow("movie of an hour") << 1 << 3600.0 << QSizeF() << "1:00:00"
                                          << "1:00:00";
        // Only the badge names the GIF; the caption starts with the bare duration, as a movie's
        // does.
        QTest::newRow("gif of an hour") << 2 << 3600.0 << QSizeF() << "1:00:00"
                                        << "GIF · 1:00:00";
    }
    void captionsAndBadges()
    {
        QFETCH(int, kind);
        QFETCH(double, duration);
        QFETCH(QSizeF, points);
        QFETCH(QString, lead);
        QFETCH(QString, badge);
        const LibraryItem record = item(static_cast<LibraryMediaKind>(kind));
        // The order of the arguments picks the kind of card: picture first makes a screenshot
        // card, record first makes a recording card with a duration.
        std::unique_ptr<QuickAccessCard> card = duration < 0
            ? std::make_unique<QuickAccessCard>(filled(QSize(8, 8), Qt::red), record, points)
            : std::make_unique<QuickAccessCard>(record, filled(QSize(640, 360), Qt::red), duration);
        // Formatted with the running locale, so the expectation holds with a 12-hour clock as well
        // as with a 24-hour one.
        const QString time = QLocale().toString(QTime(14, 5), QLocale::ShortFormat);
        QCOMPARE(card->caption(), lead + " · " + time);
        // A screenshot has no badge at all; value_or turns that into the empty text the table
        // holds.
        QCOMPARE(card->badge().value_or(QString()), badge);
        QCOMPARE(card->isRecording(), duration >= 0);
        // A recording has no size passed in: it takes one point per pixel of its first frame, 640
        // × 360, and not the 1280 × 720 of its record.
        if (duration >= 0)
            QCOMPARE(card->pointSize(), QSizeF(640, 360));
    }

    void cardDates()
    {
        // Taken before the card is made, so that its own date must fall between this moment and
        // the check below.
        const QDateTime before = QDateTime::currentDateTime();
        QuickAccessCard loose(filled(QSize(4, 4), Qt::red), std::nullopt, QSizeF(4, 4));
        QVERIFY(loose.createdAt() >= before && loose.createdAt() <= QDateTime::currentDateTime());
        const LibraryItem stored = item(LibraryMediaKind::image);
        QuickAccessCard kept(filled(QSize(4, 4), Qt::red), stored, QSizeF(4, 4));
        // A card with a record is as old as the capture, not as the card itself, which matters for
        // captures shown again later.
        QCOMPARE(kept.createdAt(), stored.createdAt);
        QVERIFY(kept.id() != loose.id());
    }

    // The y-up formula lands on screen: 100 points above the screen's bottom, or above a tall panel.
    void frontCardOnScreen_data()
    {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<QRectF>("full");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QRectF>("card");
        const QRectF primary(0, 0, 1920, 1080);
        // The card's top is 1080 - 100 - 150 = 830, and its left edge stands 40 points in from the
        // screen's side.
        QTest::newRow("primary, left") << primary << primary << 0 << QRectF(40, 1080 - 100 - 150, 210, 150);
        QTest::newRow("primary, right") << primary << primary << 1 << QRectF(1920 - 40 - 210, 830, 210, 150);
        // The card's bottom is the higher of two lines: 100 points above the full screen's bottom,
        // or 24 above the available area's. A panel of 90 gives 90 + 24 = 114, which beats 100, so
        // the top is 990 - 24 - 150 = 816.
        QTest::newRow("panel of 90 at the bottom")
            << QRectF(0, 0, 1920, 990) << primary << 0 << QRectF(40, 990 - 24 - 150, 210, 150);
        // The side distance counts from the available area, 48 + 40 = 88, while the height stays
        // at 830 because nothing is taken off the bottom.
        QTest::newRow("panel of 48 on the left")
            << QRectF(48, 0, 1872, 1080) << primary << 0 << QRectF(88, 830, 210, 150);
        // The screen's own offset must survive the turn from y-up to y-down: its bottom is at 1080
        // + 1024 = 2104, so the card's top is 1854.
        QTest::newRow("screen below the primary") << QRectF(0, 1080, 1280, 1024) << QRectF(0, 1080, 1280, 1024) << 0
                                                  << QRectF(40, 1080 + 1024 - 250, 210, 150);
    }
    void frontCardOnScreen()
    {
        QFETCH(QRectF, available);
        QFETCH(QRectF, full);
        QFETCH(int, edge);
        QFETCH(QRectF, card);
        QCOMPARE(QuickAccessPlacement::frontCard(QuickAccessLayout(), available, full, QRectF(0, 0, 1920, 1080),
                     static_cast<QuickAccessEdge>(edge)),
            card);
    }

    void modelFanning()
    {
        QuickAccessModel model;
        QuickAccessCard a(filled(QSize(4, 4), Qt::red), std::nullopt, QSizeF(4, 4));
        QuickAccessCard b(filled(QSize(4, 4), Qt::red), std::nullopt, QSizeF(4, 4));
        QuickAccessCard c(filled(QSize(4, 4), Qt::red), std::nullopt, QSizeF(4, 4));
        QuickAccessCard d(filled(QSize(4, 4), Qt::red), std::nullopt, QSizeF(4, 4));
        model.setCards({ &a });
        // A single card has nothing to fan out, so hovering changes neither the state nor the
        // positions.
        model.setHovering(true);
        QVERIFY(!model.fanned());
        QCOMPARE(model.tops(true), model.tops(false));
        // The model keeps the first three entries in their order, which drops both d and the
        // repeated a. Hovering was set earlier and is remembered, so the stack fans out as soon as
        // there is more than one card.
        model.setCards({ &a, &b, &c, &d, &a });
        QCOMPARE(model.cards(), QList<QuickAccessCard *>({ &a, &b, &c }));
        QVERIFY(model.fanned());
        model.setHovering(false);
        QVERIFY(!model.fanned());
    }

    void stackedImage()
    {
        // Without pictures the canvas keeps its full size and is wholly transparent, instead of
        // being a null image.
        const QImage none = StackedDragImage::image({});
        QCOMPARE(none.size(), QSize(206, 156));
        QCOMPARE(none.pixelColor(103, 78).alpha(), 0);

        // The front card is filled from its top edge: a tall picture shows only its top.
        QImage tall(100, 400, QImage::Format_RGB32);
        tall.fill(Qt::green);
        // The temporary painter ends with this statement, so the picture is free again before it
        // is read. The colours meet at half height: a crop from the middle would bring magenta to
        // the lower pixel checked below.
        QPainter(&tall).fillRect(0, 200, 100, 200, Qt::magenta);
        const QImage one = StackedDragImage::image({ tall });
        QCOMPARE(one.pixelColor(103, 78), QColor(Qt::green));
        QCOMPARE(one.pixelColor(103, 125), QColor(Qt::green));
        QCOMPARE(one.pixelColor(2, 2).alpha(), 0);
        // The front card's rounded corner leaves this pixel less than half covered. That makes it
        // a probe: it can only become opaque once another card shows behind the corner.
        QVERIFY(one.pixelColor(36, 26).alpha() < 128);

        // The second card turns 3° clockwise: its top left corner rises above the front card.
        const QImage red = filled(QSize(300, 200), Qt::red);
        const QImage blue = filled(QSize(300, 200), Qt::blue);
        const QImage two = StackedDragImage::image({ red, blue });
        QCOMPARE(two.pixelColor(103, 78), QColor(Qt::red));
        QCOMPARE(two.pixelColor(36, 26).alpha(), 255);
        // The matching pixel at the top right is still not opaque with two cards, so the check
        // with three cards proves that the third one fills it.
        QVERIFY(two.pixelColor(170, 24).alpha() < 255);

        // The third turns 6° the other way: its top right corner rises.
        const QImage three = StackedDragImage::image({ red, blue, filled(QSize(300, 200), Qt::yellow) });
        QCOMPARE(three.pixelColor(170, 24).alpha(), 255);
        // A fourth picture changes nothing: at most three cards are drawn, however many are
        // dragged.
        QCOMPARE(three, StackedDragImage::image({ red, blue, filled(QSize(300, 200), Qt::yellow), red }));

        // The second argument multiplies the canvas: 2 × 206 by 2 × 156.
        QCOMPARE(StackedDragImage::image({ red }, 2).size(), QSize(412, 312));
    }

    void dragData()
    {
        const QImage picture = filled(QSize(10, 10), Qt::red);
        // The caller owns the returned data, hence the unique_ptr. The file need not exist, since
        // only its address is put into the drag.
        std::unique_ptr<QMimeData> file(QuickAccessDragData::single(QUrl::fromLocalFile("/tmp/shot.png"), picture));
        QCOMPARE(file->urls(), QList<QUrl> { QUrl::fromLocalFile("/tmp/shot.png") });
        // With a file to offer, the picture is left out, so the receiving program gets the file
        // and not a second copy as pixels.
        QVERIFY(!file->hasImage());
        // An empty QUrl means there is no file, and the picture itself is offered instead.
        std::unique_ptr<QMimeData> image(QuickAccessDragData::single(QUrl(), picture));
        QVERIFY(image->urls().isEmpty());
        QVERIFY(image->hasImage());
        QuickAccessGroupDrag group { { QUrl::fromLocalFile("/a.png"), QUrl::fromLocalFile("/b.png"),
                                         QUrl::fromLocalFile("/c.png"), QUrl::fromLocalFile("/d.png") },
            { picture, picture, picture, picture }, {} };
        std::unique_ptr<QMimeData> all(QuickAccessDragData::group(group));
        // Every file travels, although the stacked picture shows no more than three cards.
        QCOMPARE(all->urls().size(), 4);
    }

    void clickOrDrag_data()
    {
        QTest::addColumn<QPointF>("moveTo");
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("dragged");
        QTest::newRow("still") << QPointF(10, 10) << QPointF(10, 10) << true << false;
        // The limit itself still counts as a click: 13 - 10 = 3 does not start a drag, 3.1 does.
        QTest::newRow("exactly 3 points") << QPointF(13, 10) << QPointF(13, 10) << true << false;
        QTest::newRow("3.1 points") << QPointF(13.1, 10) << QPointF(13.1, 10) << false << true;
        // The pointer moved only 1 point before the release, too little for a drag, but it let go
        // beyond the button's edge, which cancels the click as well.
        QTest::newRow("released outside") << QPointF(11, 10) << QPointF(60, 10) << false << false;
    }
    void clickOrDrag()
    {
        QFETCH(QPointF, moveTo);
        QFETCH(QPointF, releaseAt);
        QFETCH(bool, clicked);
        QFETCH(bool, dragged);
        QuickCornerButton button("xmark", "Close", QuickAccessControls(QuickAccessSize::medium));
        // Drags are off until asked for; the next test leaves this out and gets a plain button.
        button.setDragsEnabled(true);
        QSignalSpy clicks(&button, &CardButton::clicked);
        QSignalSpy drags(&button, &CardButton::dragStarted);
        mouse(&button, QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(button.isPressed());
        mouse(&button, QEvent::MouseMove, moveTo);
        if (dragged)
            mouse(&button, QEvent::MouseMove, moveTo + QPointF(5, 0)); // later movements change nothing
        mouse(&button, QEvent::MouseButtonRelease, releaseAt, Qt::NoButton);
        // The button must come up in every row, whether the press ended as a click, as a drag or
        // as nothing.
        QVERIFY(!button.isPressed());
        QCOMPARE(clicks.size(), clicked ? 1 : 0);
        QCOMPARE(drags.size(), dragged ? 1 : 0);
        QVERIFY(!ClickOrDrag::startsDrag(QPointF(0, 0), QPointF(3, 0)));
        // The distance is measured in a straight line: 2.2 each way stays below 3 on either axis,
        // but together it is about 3.11 and starts a drag.
        QVERIFY(ClickOrDrag::startsDrag(QPointF(0, 0), QPointF(2.2, 2.2)));
    }

    // Without drags a button is a plain push button: movement never starts anything.
    void plainButtonIgnoresMovement()
    {
        QuickCornerButton button("pin", "Pin", QuickAccessControls(QuickAccessSize::medium));
        QSignalSpy clicks(&button, &CardButton::clicked);
        QSignalSpy drags(&button, &CardButton::dragStarted);
        mouse(&button, QEvent::MouseButtonPress, QPointF(4, 4));
        // This moves about 15.6 points, far past the drag limit, but stays within the button, so
        // the release still clicks.
        mouse(&button, QEvent::MouseMove, QPointF(15, 15));
        mouse(&button, QEvent::MouseButtonRelease, QPointF(15, 15), Qt::NoButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(drags.size(), 0);
    }

    // The picture clicks wherever the release lands, as long as no drag started.
    void thumbnailClicks()
    {
        QuickAccessThumbnail thumbnail(filled(QSize(400, 300), Qt::red), false, 15, 1.4);
        thumbnail.resize(210, 150);
        QSignalSpy clicks(&thumbnail, &QuickAccessThumbnail::clicked);
        mouse(&thumbnail, QEvent::MouseButtonPress, QPointF(20, 20));
        mouse(&thumbnail, QEvent::MouseMove, QPointF(23, 20));
        // The release is far outside the 210 × 150 picture and still clicks, unlike on a corner
        // button. The move before it was exactly 3 points, so no drag had begun.
        mouse(&thumbnail, QEvent::MouseButtonRelease, QPointF(400, 400), Qt::NoButton);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!thumbnail.isDragging());
        QCOMPARE(thumbnail.accessibleName(), QString("Capture"));
        QCOMPARE(
            QuickAccessThumbnail(filled(QSize(4, 4), Qt::red), true, 15, 1.4).accessibleName(), QString("Recording"));
    }

    // The card draws its picture scaled once for its size; a card that changes size draws it sharp at
    // the new size, not the picture of the old size stretched.
    void thePictureFollowsTheCardsSize()
    {
        // The picture has the card's aspect of 1.4, so nothing is cropped and the border between
        // black and white falls on the middle column at every size.
        QImage picture(2800, 2000, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter(&picture).fillRect(1400, 0, 1400, 2000, Qt::white);
        QuickAccessThumbnail thumbnail(picture, false, 0, 1.4);
        // The small size comes again at the end, so a picture kept from the large size would be
        // noticed too.
        for (const QSize &size : { QSize(70, 50), QSize(420, 300), QSize(70, 50) }) {
            thumbnail.resize(size);
            const QImage drawn = thumbnail.grab().toImage();
            // grab() measures in device pixels, so this equality holds at a device pixel ratio of
            // 1.
            QCOMPARE(drawn.size(), size);
            // Grey only where the halves meet.
            const int row = drawn.height() / 2;
            int grey = 0;
            for (int x = 0; x < drawn.width(); ++x) {
                const int value = qGray(drawn.pixel(x, row));
                grey += value > 30 && value < 225 ? 1 : 0;
            }
            // Stretching the 70-point picture to 420 would smear the border over about six pixels,
            // since one old pixel covers six new ones; a fresh scaling keeps it within two.
            QVERIFY2(grey <= 2, qPrintable(QStringLiteral("%1 grey pixels at %2 wide").arg(grey).arg(size.width())));
            // A quarter and three quarters of the width lie well inside the two halves, for
            // example columns 17 and 52 of 70, so the values must be exact.
            QCOMPARE(qGray(drawn.pixel(size.width() / 4, row)), 0);
            QCOMPARE(qGray(drawn.pixel(size.width() * 3 / 4, row)), 255);
        }
    }

    void curtain()
    {
        QuickAccessThumbnail thumbnail(filled(QSize(4000, 2000), Qt::red), false, 15, 1.4);
        // The shown copy is cropped to the card's aspect.
        QCOMPARE(thumbnail.shown().size(), QSize(2800, 2000));
        // The spy is attached after the constructor has run, so the curtain picture has to be
        // announced later, from the event loop.
        QSignalSpy ready(&thumbnail, &QuickAccessThumbnail::curtainReady);
        QVERIFY(ready.wait(10000));
        QCOMPARE(thumbnail.curtainImage().size(), QSize(420, 300));
        thumbnail.setCurtained(false);
        QCOMPARE(thumbnail.curtainOpacity(), 0.0);
        thumbnail.setCurtained(true);
        // The curtain fades, so its opacity only arrives at the end value after a while; the check
        // above could be immediate because the curtain was open already.
        QTRY_COMPARE(thumbnail.curtainOpacity(), 1.0);
        thumbnail.setCurtained(false);
        QTRY_COMPARE(thumbnail.curtainOpacity(), 0.0);
    }

    void hoverTracker()
    {
        QWidget window;
        window.resize(300, 200);
        auto *target = new QWidget(&window);
        target->setGeometry(50, 50, 100, 80);
        window.show();
        // The tracker compares screen positions, which mean something only once the window is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HoverTracker tracker(target);
        QSignalSpy changes(&tracker, &HoverTracker::hoverChanged);

        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // The pointer is moved before the event is sent, because the tracker looks at where the
        // pointer is and does not trust the event alone.
        QCursor::setPos(target->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(target, &enter);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first().toBool(), true);

        // A leave while the pointer is still over the widget reports nothing and polls.
        QApplication::sendEvent(target, &leave);
        QCOMPARE(changes.size(), 1);
        QVERIFY(tracker.isPolling());
        // This point is in the window but outside the target, which starts at 50, 50. No event is
        // sent to the target here; polling can find the change by itself.
        QCursor::setPos(window.mapToGlobal(QPoint(5, 5)));
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toBool(), false);
        QVERIFY(!tracker.isPolling());

        // A hidden widget stops polling without a report.
        QCursor::setPos(target->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(target, &enter);
        QApplication::sendEvent(target, &leave);
        QVERIFY(tracker.isPolling());
        target->hide();
        QVERIFY(!tracker.isPolling());
        // The third report came from the second enter; hiding added none.
        QCOMPARE(changes.size(), 3);
    }

    void cardControls_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QStringList>("helps");
        QTest::addColumn<bool>("captionPill");
        const QStringList screenshot { "Copy to the clipboard", "Save to the export folder", "Close",
            "Pin to the screen", "Open in the editor", "Move to the Trash" };
        // A recording offers Play in place of the editor and has no Pin button.
        const QStringList recording { "Copy to the clipboard", "Save to the export folder", "Close",
            "Play the recording", "Move to the Trash" };
        for (int size = 0; size <= 4; ++size) {
            QTest::addRow("screenshot %d", size) << size << false << screenshot << false;
            // Only a recording has a caption, and only from the medium size up is there enough
            // room between the bottom buttons for it.
            QTest::addRow("recording %d", size) << size << true << recording << (size >= 2);
        }
    }
    void cardControls()
    {
        QFETCH(int, size);
        QFETCH(bool, recording);
        QFETCH(QStringList, helps);
        QFETCH(bool, captionPill);
        const LibraryItem record = item(recording ? LibraryMediaKind::movie : LibraryMediaKind::image);
        std::unique_ptr<QuickAccessCard> card = recording
            ? std::make_unique<QuickAccessCard>(record, filled(QSize(64, 36), Qt::red), 12)
            : std::make_unique<QuickAccessCard>(filled(QSize(64, 36), Qt::red), record, QSizeF(64, 36));
        const QuickAccessLayout layout(static_cast<QuickAccessSize>(size));
        QuickAccessCardView view(card.get(), layout);
        // Buttons are found by their help text, so a changed wording fails here, with the missing
        // text in the message.
        for (const QString &help : helps)
            QVERIFY2(view.button(help), qPrintable(help));
        QCOMPARE(view.button("Search this: recognise it on your computer and search the web") != nullptr, !recording);
        QCOMPARE(view.showsCaptionPill(), captionPill);
        QCOMPARE(view.cardRect().size(), QSize(int(layout.width), int(layout.height)));
    }

    // Where the controls of a revealed card stand at each card size, in the card's own points: round
    // corner buttons 6 points in from the edges, the Copy and Save pill centred between them, the
    // search field (or a recording's caption) between the bottom two with 6 points to either side.
    void cardLayout_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("cardSize");
        QTest::addColumn<int>("corner");
        QTest::addColumn<int>("pillGap"); // between the top corner buttons and the pill
        QTest::addColumn<int>("searchWidth");
        QTest::addColumn<int>("searchHeight");
        QTest::addColumn<double>("searchFont");
        QTest::addColumn<bool>("captionPill");
        // Worked through for this row: the width left for the search is 140 - 2 × (6 + 18 + 6) =
        // 80. Between the corner buttons there are 76 - 24 = 52 points of height; less the pill's
        // 27 that leaves 25, so 12 above the pill and 13 below.
        QTest::newRow("smallest") << 0 << QSize(140, 100) << 18 << 12 << 80 << 20 << 11.0 << false;
        QTest::newRow("small") << 1 << QSize(168, 120) << 20 << 20 << 104 << 22 << 11.0 << false;
        QTest::newRow("medium") << 2 << QSize(210, 150) << 22 << 33 << 142 << 24 << 12.0 << true;
        QTest::newRow("large") << 3 << QSize(250, 179) << 24 << 46 << 178 << 26 << 12.0 << true;
        QTest::newRow("largest") << 4 << QSize(350, 250) << 26 << 79 << 274 << 28 << 12.0 << true;
    }
    void cardLayout()
    {
        QFETCH(int, size);
        QFETCH(QSize, cardSize);
        QFETCH(int, corner);
        QFETCH(int, pillGap);
        QFETCH(int, searchWidth);
        QFETCH(int, searchHeight);
        QFETCH(double, searchFont);
        QFETCH(bool, captionPill);
        const int inset = 6, spacing = 6, pillHeight = 27, captionHeight = 20;
        const int w = cardSize.width(), h = cardSize.height();
        const int bottomTop = h - inset - corner;
        const int middleLeft = inset + corner + spacing;
        const QuickAccessLayout layout(static_cast<QuickAccessSize>(size));

        QuickAccessCard screenshot(filled(QSize(64, 36), Qt::red), item(LibraryMediaKind::image), QSizeF(64, 36));
        QuickAccessCardView view(&screenshot, layout);
        view.setRevealed(true);
        view.show();
        QCOMPARE(view.cardRect().size(), cardSize);
        // geometry() is relative to the parent, so these numbers are the card's own points only
        // while the widget holding the buttons covers the card exactly.
        QCOMPARE(view.button("Close")->geometry(), QRect(inset, inset, corner, corner));
        QCOMPARE(view.button("Pin to the screen")->geometry(), QRect(w - inset - corner, inset, corner, corner));
        QCOMPARE(view.button("Open in the editor")->geometry(), QRect(inset, bottomTop, corner, corner));
        QCOMPARE(view.button("Move to the Trash")->geometry(), QRect(w - inset - corner, bottomTop, corner, corner));

        // The pill: each title 12 points, 9 points of glass to either side of it.
        auto *copy = qobject_cast<QuickPillButton *>(view.button("Copy to the clipboard"));
        QVERIFY(copy);
        QFont pillFont = copy->font();
        pillFont.setPointSizeF(12);
        pillFont.setWeight(QFont::Medium);
        // Widget widths are whole numbers, so the width is rounded up; rounding down could cut off
        // the end of the title.
        QCOMPARE(copy->width(), int(std::ceil(QFontMetricsF(pillFont).horizontalAdvance(copy->title()) + 2 * 9)));
        const QRect pill = copy->parentWidget()->geometry();
        QCOMPARE(pill.height(), pillHeight);
        QCOMPARE(pill.left(), (w - pill.width()) / 2);
        QCOMPARE(pill.top() - (inset + corner), pillGap);
        const int gapBelow = bottomTop - (pill.top() + pill.height());
        // An odd remainder cannot be split evenly, and the spare point goes below the pill: the
        // medium card has 67 points left, 33 above and 34 below.
        QVERIFY2(gapBelow == pillGap || gapBelow == pillGap + 1, qPrintable(QString::number(gapBelow)));

        auto *search = qobject_cast<QuickSearchButton *>(
            view.button("Search this: recognise it on your computer and search the web"));
        QVERIFY(search);
        // The field is 2 points taller than the corner buttons at every size, so centring it puts
        // its top 1 point above theirs.
        QCOMPARE(
            search->geometry(), QRect(middleLeft, bottomTop + (corner - searchHeight) / 2, searchWidth, searchHeight));
        QCOMPARE(searchWidth, w - 2 * middleLeft);
        // The label grows by the width of its text at the search font's size.
        QFont labelFont = search->font();
        labelFont.setPointSizeF(searchFont);
        labelFont.setWeight(QFont::Medium);
        const QString text("Search this capture");
        // Subtracting the width of an empty label removes whatever the button adds around its
        // text, which leaves the text alone to compare.
        QVERIFY(qAbs(search->labelWidth(text) - search->labelWidth(QString())
                    - QFontMetricsF(labelFont).horizontalAdvance(text))
            < 0.01);

        // A recording card: its caption between the bottom buttons where there is room for one, and
        // its duration badge, in 11-point figures, 6 points in from the bottom-right corner.
        QuickAccessCard recording(item(LibraryMediaKind::movie), filled(QSize(64, 36), Qt::red), 12);
        QuickAccessCardView movie(&recording, layout);
        movie.setRevealed(true);
        movie.show();
        QWidget *controls = movie.button("Close")->parentWidget();
        QWidget *caption = nullptr;
        for (QWidget *child : controls->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // The caption is recognised by letting the mouse through, so that pressing on it
            // reaches the picture beneath. The other direct children here must not have this
            // attribute.
            if (child->testAttribute(Qt::WA_TransparentForMouseEvents))
                caption = child;
        }
        QCOMPARE(caption != nullptr, captionPill);
        if (caption) {
            QCOMPARE(caption->geometry(),
                QRect(middleLeft, bottomTop + (corner - captionHeight) / 2, searchWidth, captionHeight));
        }
        auto *marks = movie.findChild<RecordingMarks *>();
        QVERIFY(marks && marks->badge());
        QCOMPARE(marks->size(), cardSize);
        QFont badgeFont = Theme::tabular(marks->font());
        badgeFont.setPointSizeF(11);
        badgeFont.setWeight(QFont::DemiBold);
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(*marks->badge()) + 2 * 8;
        // The badge is anchored at its right and bottom edges, so a longer duration makes it grow
        // to the left.
        QCOMPARE(
            marks->badgeRect(), QRectF(w - inset - badgeWidth, h - inset - captionHeight, badgeWidth, captionHeight));
    }

    void cardActions()
    {
        QuickAccessCard card(filled(QSize(64, 36), Qt::red), item(LibraryMediaKind::image), QSizeF(64, 36));
        QuickAccessCardView view(&card, QuickAccessLayout(QuickAccessSize::medium));
        QSignalSpy actions(&view, &QuickAccessCardView::actionTriggered);
        // Pairs each button's help text with the action it must report; the view only reports, and
        // carrying the action out is left to whoever listens.
        const QList<QPair<QString, QuickAccessAction>> table {
            { "Copy to the clipboard", QuickAccessAction::copy },
            { "Save to the export folder", QuickAccessAction::save },
            { "Close", QuickAccessAction::close },
            { "Pin to the screen", QuickAccessAction::pin },
            { "Open in the editor", QuickAccessAction::open },
            { "Move to the Trash", QuickAccessAction::trash },
            { "Search this: recognise it on your computer and search the web", QuickAccessAction::search },
        };
        for (const auto &[help, action] : table) {
            view.button(help)->click();
            QCOMPARE(actions.last().first().value<QuickAccessAction>(), action);
        }
        // The signals are emitted directly, which tests the view's wiring without going through
        // the mouse again. A click on the picture means the same as the editor button.
        Q_EMIT view.thumbnail()->clicked();
        QCOMPARE(actions.last().first().value<QuickAccessAction>(), QuickAccessAction::open);
        Q_EMIT view.thumbnail()->dropped();
        QCOMPARE(actions.last().first().value<QuickAccessAction>(), QuickAccessAction::dropped);
    }

    void saveAndTicks()
    {
        QuickAccessCard card(filled(QSize(64, 36), Qt::red), std::nullopt, QSizeF(64, 36));
        QuickAccessCardView view(&card, QuickAccessLayout(QuickAccessSize::medium));
        view.setSaveAsks(true);
        // Asking for a place changes both the title and the help text, so the button has to be
        // looked up by its new wording.
        auto *save = qobject_cast<QuickPillButton *>(view.button("Choose where to save"));
        QVERIFY(save);
        QCOMPARE(save->title(), QString("Save…"));
        auto *copy = qobject_cast<QuickPillButton *>(view.button("Copy to the clipboard"));
        const int width = copy->sizeHint().width();
        card.setTick(QuickAccessAction::copy);
        QVERIFY(copy->isDone() && !save->isDone());
        // The tick must not change the button's width, or the pill would shift under the pointer
        // just after a click.
        QCOMPARE(copy->sizeHint().width(), width);
        card.setTick(QuickAccessAction::save);
        // A card carries one tick at a time: setting the one for Save takes away the one for Copy.
        QVERIFY(!copy->isDone() && save->isDone());
        // The same button is given its old wording back, so the pointer found above stays valid.
        view.setSaveAsks(false);
        QCOMPARE(save->title(), QString("Save"));
        QCOMPARE(save->help(), QString("Save to the export folder"));
    }

    void searchLabels()
    {
        const QuickSearchButton::Outcome outcome { "No text found in this capture", "No text" };
        QCOMPARE(QuickSearchButton::longLabel(false, false, std::nullopt), QString("Search this"));
        QCOMPARE(QuickSearchButton::shortLabel(false, false, std::nullopt), QString("Search"));
        // The second flag matters only during a search, where it turns the label into Cancel. A
        // running search comes before an outcome, and an outcome before the plain label.
        QCOMPARE(QuickSearchButton::longLabel(false, true, outcome), outcome.message);
        QCOMPARE(QuickSearchButton::shortLabel(false, false, outcome), outcome.shortMessage);
        QCOMPARE(QuickSearchButton::longLabel(true, false, outcome), QString("Searching…"));
        QCOMPARE(QuickSearchButton::shortLabel(true, false, outcome), QString("Searching"));
        QCOMPARE(QuickSearchButton::longLabel(true, true, outcome), QString("Cancel"));

        QuickSearchButton button(QuickAccessControls(QuickAccessSize::medium));
        button.setState(false, outcome);
        button.resize(2000, button.height());
        QCOMPARE(button.shownLabel(), outcome.message);
        // Room for the short message and one point more: the long message no longer fits, so the
        // short one is shown. At the minimum size below even that is dropped.
        button.resize(int(std::ceil(button.labelWidth(outcome.shortMessage))) + 1, button.height());
        QCOMPARE(button.shownLabel(), outcome.shortMessage);
        button.resize(button.minimumSizeHint());
        QCOMPARE(button.shownLabel(), QString());
        button.setState(true, outcome);
        QCOMPARE(button.help(), QString("Searching. Click to cancel."));
        QCOMPARE(button.accessibleName(), QString("Searching"));
    }

    void noticeAndSummary()
    {
        QuickAccessCard card(filled(QSize(64, 36), Qt::red), item(LibraryMediaKind::movie), QSizeF(64, 36));
        QuickAccessCardView view(&card, QuickAccessLayout(QuickAccessSize::medium));
        view.show();
        QVERIFY(!view.noticeShown());
        card.setStatus(QStringLiteral("Copied"));
        QVERIFY(view.noticeShown());
        QCOMPARE(view.notice(), std::optional<QString>("Copied"));
        card.setEditing(true);
        QCOMPARE(view.summary(), "Editing, Copied, " + card.caption());

        // A revealed card shows its controls and no notice.
        view.setRevealed(true);
        // Revealing hides the notice without ending it: it is back as soon as the controls are
        // told to go.
        QVERIFY(!view.noticeShown());
        QVERIFY(view.controlsShown());
        QVERIFY(view.thumbnail()->isCurtained());
        view.setRevealed(false);
        QVERIFY(view.noticeShown());
        // The notice returns at once but the controls fade out, so only this check has to wait.
        QTRY_VERIFY(!view.controlsShown());

        // A new status restarts the time; an absent one removes the notice at once.
        QTRY_VERIFY(view.noticeRemainingMilliseconds() < QuickAccessCardView::noticeMilliseconds - 300);
        card.setStatus(QStringLiteral("Saved to Desktop"));
        QVERIFY(view.noticeRemainingMilliseconds() > QuickAccessCardView::noticeMilliseconds - 200);
        QCOMPARE(view.notice(), std::optional<QString>("Saved to Desktop"));
        card.setStatus(std::nullopt);
        QVERIFY(!view.noticeShown());
        QVERIFY(!view.notice());

        card.setStatus(QStringLiteral("Copied"));
        // The wait is tied to the notice's own length plus two seconds, so it stays long enough if
        // that length changes.
        QTRY_VERIFY_WITH_TIMEOUT(!view.noticeShown(), QuickAccessCardView::noticeMilliseconds + 2000);

        // Peeking draws the curtain too, although the card is not revealed.
        view.setPeeking(true);
        QVERIFY(view.thumbnail()->isCurtained());
    }
};

// The test class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(QuickAccessCardsTest)
#include "tst_quickaccesscards.moc"
