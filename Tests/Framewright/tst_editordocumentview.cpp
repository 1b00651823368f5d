/*
 * Drives a zoomable picture view and its crop overlay through resizes, zoom calls and synthetic
 * mouse, wheel and key events, then compares the resulting geometry, scale and signals with
 * hand-computed values. Test slots build their own view, usually 800 × 600, so no state passes
 * from one test to the next. Slots ending in _data supply the rows for the slot of the same name.
 * Three coordinate systems meet here: picture points, page positions, and viewport positions,
 * which are page positions less the scroll offset.
 */
#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorCropView.h"
#include "Framewright/Editor/EditorDocumentView.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

namespace {

// The size is in pixels. The view receives its size in points separately, which lets a test give a
// picture more than one pixel per point.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(90, 140, 200));
    return image;
}

// The viewport position of a picture point.
QPointF onScreen(const EditorDocumentView &view, const QPointF &imagePoint)
{
    // The scale is measured from the laid-out canvas instead of asked from the view, so the anchor
    // test checks where the picture really lands. For a 2000 point picture fitted at 0.36, the
    // canvas starts at (40, 120), and point (1300, 420) lies at 40 + 468 = 508 and 120 + 151.2 =
    // 271.2.
    const QRect canvas = view.canvas()->geometry();
    const double scale = canvas.width() / view.canvas()->imageSize().width();
    const QPointF inPage = QPointF(canvas.topLeft()) + imagePoint * scale;
    return inPage - QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
}

// Angles are in eighths of a degree, so 120 is one notch of a common wheel. Leaving out the pixels
// imitates a wheel without precise deltas.
void wheel(EditorDocumentView &view, const QPoint &angle, Qt::KeyboardModifiers modifiers, const QPoint &pixels = {})
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent event(
        at, view.viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // Delivery is synchronous, so callers can check the zoom right after this returns.
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

// The zoomable document: fit, fixed zoom with its anchor, the scale report, the pixel rule, and the
// crop overlay's handles, limits and keys.
class EditorDocumentViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<QSize>("points");
        QTest::addColumn<double>("fit");
        QTest::addColumn<QRect>("page");
        // Fitting never enlarges: the picture stays at 1.0 and the spare room is halved, (800 -
        // 400) / 2 = 200 and (600 - 300) / 2 = 150.
        QTest::newRow("small picture at 100 %, centred") << QSize(400, 300) << 1.0 << QRect(200, 150, 400, 300);
        // The width decides: (800 - 2 × 40) / 2000 = 0.36. The height becomes 360, which leaves
        // (600 - 360) / 2 = 120 above.
        QTest::newRow("wide picture with 40 points each side") << QSize(2000, 1000) << 0.36 << QRect(40, 120, 720, 360);
        // The width alone would give 720 / 100000 = 0.0072, which is raised to 0.05. The page
        // rectangle of this row is not compared; fit() checks the page width of 5000 + 2 × 40 and
        // the left margin instead.
        QTest::newRow("never below 5 %") << QSize(100000, 10) << 0.05 << QRect(0, 300, 5000, 1);
    }

    void fit()
    {
        QFETCH(QSize, points);
        QFETCH(double, fit);
        QFETCH(QRect, page);
        EditorDocumentView view(picture(points.width(), points.height()), QSizeF(points));
        view.resize(800, 600);
        // A hidden widget gets its resize event only when shown, so the layout is requested by
        // hand here.
        view.relayout();
        // The same before and after the view is shown.
        QCOMPARE(view.fitScale(), fit);
        view.show();
        // An empty zoom means the view follows the fit; a value means a fixed zoom.
        QVERIFY(!view.zoom());
        QCOMPARE(view.fitScale(), fit);
        if (fit > 0.05) {
            QCOMPARE(view.pageRect(), page);
            QCOMPARE(view.canvas()->geometry(), page);
        } else {
            // At the floor the page is larger than the view: 40 points of margin, then scrolling.
            QCOMPARE(view.page()->width(), 5080);
            QCOMPARE(view.pageRect().left(), 40);
        }
    }

    void scaleIsReportedOncePerChange()
    {
        EditorDocumentView view(picture(2000, 1000), QSizeF(2000, 1000));
        // The spy is attached before the first resize, so resize, show and two relayouts together
        // must account for exactly one signal.
        QSignalSpy scales(&view, &EditorDocumentView::scaleChanged);
        view.resize(800, 600);
        view.show();
        view.relayout();
        view.relayout();
        QCOMPARE(scales.size(), 1);
        QCOMPARE(scales.last().first().toDouble(), 0.36);
        view.setZoom(2);
        QCOMPARE(scales.size(), 2);
        view.setZoom(2);
        QCOMPARE(scales.size(), 2);
        view.setZoom(std::nullopt);
        QCOMPARE(scales.last().first().toDouble(), 0.36);
    }

    void zoomKeepsTheAnchor_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("imagePoint");
        QTest::newRow("in on a point") << 4.0 << QPointF(1300, 420);
        QTest::newRow("in on the corner region") << 2.0 << QPointF(1800, 900);
        QTest::newRow("in a little") << 1.5 << QPointF(600, 300);
    }

    void zoomKeepsTheAnchor()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, imagePoint);
        EditorDocumentView view(picture(2000, 1000), QSizeF(2000, 1000));
        view.resize(800, 600);
        view.show();
        view.relayout();
        const QPointF before = onScreen(view, imagePoint);
        // setZoom() takes its anchor in page coordinates, so the scroll offset is added back to
        // the viewport position.
        const QPointF anchor = before + QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
        view.setZoom(zoom, anchor);
        QCOMPARE(view.zoom(), std::optional<double>(zoom));
        const QPointF after = onScreen(view, imagePoint);
        // Scroll bars and widget geometry hold whole numbers, so the point may shift slightly
        // through rounding. The tolerance of 2 is the horizontal and vertical shift added
        // together.
        QVERIFY2((after - before).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 → %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
    }

    void zoomLimits()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.setZoom(100);
        QCOMPARE(view.zoom(), std::optional<double>(32));
        view.setZoom(0.01);
        // The lower limit is 0.1 here because the fit of this picture, 1.0, lies above it.
        QCOMPARE(view.zoom(), std::optional<double>(0.1));
        // A picture whose fit is below 10 % may go down to its fit.
        EditorDocumentView huge(picture(20000, 100), QSizeF(20000, 100));
        huge.resize(800, 600);
        huge.setZoom(0.001);
        // The fit would be 720 / 20000 = 0.036 but stops at the 5 % floor, so the limit compared
        // here is the fit scale and not the raw quotient.
        QCOMPARE(huge.zoom(), std::optional<double>(huge.fitScale()));
    }

    void wheelZooms()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.relayout();
        wheel(view, QPoint(0, 120), Qt::ControlModifier);
        // One notch multiplies the scale by 1.1. It starts from the fit of 1.0 and turns the fit
        // into a fixed zoom, which is why the optional can be dereferenced.
        QCOMPARE(*view.zoom(), 1.1);
        wheel(view, QPoint(0, -2400), Qt::AltModifier);
        // Twenty notches in one event only halve the scale, 1.1 × 0.5 = 0.55: a single event has a
        // lower bound on its factor.
        QCOMPARE(*view.zoom(), 0.55);
        // Toolkits that turn Alt+wheel sideways still zoom.
        wheel(view, QPoint(120, 0), Qt::AltModifier);
        QVERIFY(qFuzzyCompare(*view.zoom(), 0.605));
        // Precise deltas zoom by 1 % per pixel.
        wheel(view, QPoint(0, 10), Qt::ControlModifier, QPoint(0, 10));
        // The pixel delta wins over the angle: 10 pixels give 0.605 × 1.1 = 0.6655, whereas an
        // angle of 10 would be only a twelfth of a notch.
        QVERIFY(qFuzzyCompare(*view.zoom(), 0.6655));
        const double now = *view.zoom();
        wheel(view, QPoint(0, 120), {});
        QCOMPARE(*view.zoom(), now);
    }

    void sharpPixels()
    {
        // Without a window the screen counts as 2 pixels per point.
        EditorDocumentView oneX(picture(400, 300), QSizeF(400, 300));
        oneX.resize(800, 600);
        oneX.relayout();
        // What counts is screen pixels per image pixel. Here it is 2 (one image pixel per point on
        // a 2 pixel screen); the 800 pixel picture below has 1 at 100 % and reaches 2 at 200 %.
        QVERIFY(oneX.showsPixels());
        EditorDocumentView twoX(picture(800, 600), QSizeF(400, 300));
        twoX.resize(800, 600);
        twoX.relayout();
        QVERIFY(!twoX.showsPixels());
        twoX.setZoom(2);
        QVERIFY(twoX.showsPixels());
        // On this screen (1 pixel per point), a 1x capture turns sharp at 200 %.
        twoX.show();
        oneX.show();
        oneX.setZoom(1.5);
        // 1.5 screen pixels per image pixel are not enough. This needs a screen with a device
        // pixel ratio of 1; at a ratio of 2 the value would be 3 and the check would fail.
        QVERIFY(!oneX.showsPixels());
        oneX.setZoom(2);
        QVERIFY(oneX.showsPixels());
    }

    void pictureChangesReachThePage()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        QUndoStack stack;
        view.canvas()->setUndoStack(&stack);
        view.resize(800, 600);
        view.show();
        view.canvas()->crop(QRectF(0, 0, 200, 100));
        // No relayout() is called: the crop itself must update the page, and so must the undo
        // below. The smaller picture is centred anew, (800 - 200) / 2 = 300 and (600 - 100) / 2 =
        // 250.
        QCOMPARE(view.pageRect(), QRect(300, 250, 200, 100));
        stack.undo();
        QCOMPARE(view.pageRect(), QRect(200, 150, 400, 300));
    }

    // ----- Crop overlay -----

    void cropStartsWithTheWholeImage()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.show();
        EditorCropView *crop = view.beginCrop();
        QCOMPARE(view.cropView(), crop);
        QCOMPARE(crop->cropRect(), QRectF(0, 0, 400, 300));
        // The crop rectangle is in picture points, the frame in overlay coordinates. At 100 % they
        // differ by the picture's offset of (200, 150).
        QCOMPARE(crop->frameRect(), QRectF(200, 150, 400, 300));
        QCOMPARE(static_cast<const EditorCropReadout *>(crop->readout())->text(), QStringLiteral("400 × 300"));
        // 12 points above the image.
        QCOMPARE(crop->readout()->geometry().bottom() + 1, 150 - 12);
        view.setZoom(2);
        QCOMPARE(static_cast<const EditorCropReadout *>(crop->readout())->text(), QStringLiteral("400 × 300"));
        view.endCrop();
        QVERIFY(!view.cropView());
    }

    void cropHandles_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QRectF>("crop");
        // The frame lies at (200, 150, 400, 300) at 100 %.
        QTest::newRow("left edge, 10 points out") << QPoint(190, 300) << QPoint(250, 300) << QRectF(50, 0, 350, 300);
        QTest::newRow("11 points out on the margin starts nothing")
            << QPoint(189, 300) << QPoint(300, 350) << QRectF(0, 0, 400, 300);
        // The right edge stays at 400 and the crop keeps at least 8 points of width, so the left
        // edge ends at 392.
        QTest::newRow("left past right stops 8 before")
            << QPoint(205, 300) << QPoint(700, 300) << QRectF(392, 0, 8, 300);
        QTest::newRow("top-left corner") << QPoint(195, 145) << QPoint(300, 200) << QRectF(100, 50, 300, 250);
        QTest::newRow("bottom-right corner") << QPoint(605, 455) << QPoint(500, 400) << QRectF(0, 0, 300, 250);
        QTest::newRow("moving against the border keeps the size")
            << QPoint(400, 300) << QPoint(450, 250) << QRectF(0, 0, 400, 300);
        QTest::newRow("new rectangle, drawn backwards")
            << QPoint(500, 400) << QPoint(300, 250) << QRectF(100, 100, 200, 150);
    }

    void cropHandles()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QRectF, crop);
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.show();
        EditorCropView *overlay = view.beginCrop();
        // The row is recognised by its name, so renaming it in cropHandles_data() means changing
        // this text too. With the initial full-size frame, the same press would move the frame
        // instead of drawing.
        if (QTest::currentDataTag() == QByteArray("new rectangle, drawn backwards")) {
            // A new rectangle starts inside the image but away from the frame.
            overlay->setCropRect(QRectF(0, 0, 50, 50));
        }
        QTest::mousePress(overlay, Qt::LeftButton, {}, press);
        QTest::mouseMove(overlay, release);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, release);
        QCOMPARE(overlay->cropRect(), crop);
    }

    void cropMovesAndDrawsWithinLimits()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.show();
        EditorCropView *overlay = view.beginCrop();
        overlay->setCropRect(QRectF(100, 100, 100, 100));
        // Moved against the border: stopped there, size kept.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(350, 300));
        QTest::mouseMove(overlay, QPoint(50, 500));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(50, 500));
        QCOMPARE(overlay->cropRect(), QRectF(0, 200, 100, 100));
        // A new rectangle of 5 × 20 leaves the previous one.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(500, 200));
        QTest::mouseMove(overlay, QPoint(505, 220));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(505, 220));
        QCOMPARE(overlay->cropRect(), QRectF(0, 200, 100, 100));
        // A narrow rectangle: between its two vertical edges, the left one is grabbed.
        overlay->setCropRect(QRectF(200, 50, 15, 100));
        // The edges lie at 400 and 415, both within reach. The left one wins although the right
        // one is a point nearer; it moves to 180 while the right stays at 215, giving a width of
        // 35.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(408, 250));
        QTest::mouseMove(overlay, QPoint(380, 250));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(380, 250));
        QCOMPARE(overlay->cropRect(), QRectF(180, 50, 35, 100));
    }

    void cropCursors()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        view.resize(800, 600);
        view.show();
        EditorCropView *overlay = view.beginCrop();
        QCOMPARE(overlay->cursorAt(QPointF(195, 300)), Qt::SizeHorCursor);
        QCOMPARE(overlay->cursorAt(QPointF(400, 455)), Qt::SizeVerCursor);
        QCOMPARE(overlay->cursorAt(QPointF(195, 145)), Qt::SizeFDiagCursor);
        QCOMPARE(overlay->cursorAt(QPointF(605, 145)), Qt::SizeBDiagCursor);
        QCOMPARE(overlay->cursorAt(QPointF(400, 300)), Qt::OpenHandCursor);
        // This point is outside the picture and beyond the reach of the handles, where a press
        // starts nothing.
        QCOMPARE(overlay->cursorAt(QPointF(100, 100)), Qt::ArrowCursor);
        overlay->setCropRect(QRectF(100, 100, 100, 100));
        // The frame now begins at (300, 250), so this point is on the picture but away from the
        // frame, where a press draws a new rectangle.
        QCOMPARE(overlay->cursorAt(QPointF(220, 170)), Qt::CrossCursor);
    }

    void cropKeys()
    {
        EditorDocumentView view(picture(400, 300), QSizeF(400, 300));
        QUndoStack stack;
        view.canvas()->setUndoStack(&stack);
        QAction *undo = stack.createUndoAction(&view);
        undo->setShortcut(QKeySequence::Undo);
        view.addAction(undo);
        view.resize(800, 600);
        view.show();
        // Shortcuts work only in the active window, so without this wait the undo checks would say
        // nothing about the overlay.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.canvas()->setTool(EditorTool::step);
        QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(stack.count(), 1);
        EditorCropView *overlay = view.beginCrop();
        QSignalSpy applies(overlay, &EditorCropView::applyRequested);
        QSignalSpy cancels(overlay, &EditorCropView::cancelRequested);
        // The overlay only reports the wish to apply or cancel. Cropping goes on until endCrop(),
        // which is why it can still receive the later keys. Return and the keypad's Enter are
        // separate key codes.
        QTest::keyClick(overlay, Qt::Key_Return);
        QTest::keyClick(overlay, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(applies.size(), 2);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QCOMPARE(cancels.size(), 1);
        // Undo is held back while cropping.
        QTest::keyClick(overlay, Qt::Key_Z, Qt::ControlModifier);
        // The index is checked because undoing lowers it while the count of commands on the stack
        // stays the same.
        QCOMPARE(stack.index(), 1);
        QCOMPARE(view.canvas()->annotations().size(), 1);
        // After cropping the same key undoes again.
        view.endCrop();
        QTest::keyClick(view.canvas(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stack.index(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include follows because
// the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(EditorDocumentViewTest)
#include "tst_editordocumentview.moc"
