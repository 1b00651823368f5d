#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Recording/CoverPatches.h"
#include "Framewright/Recording/DrawingCanvas.h"
#include "Framewright/Recording/InkShapeAnnotation.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(InkShape)
Q_DECLARE_METATYPE(InkTool)
Q_DECLARE_METATYPE(InkSize)

namespace {

// A canvas on a clock of the test's own and a still source that answers only when told.
struct CanvasFixture
{
    struct Request
    {
        double at;
        std::function<void(const QImage &)> answer;
    };

    explicit CanvasFixture(bool translucent = true, DrawingCanvas::Settings settings = {})
        : preferences(directory.filePath(QStringLiteral("preferences.json")))
        , canvas(QSize(400, 300), settings, translucent, &preferences)
    {
        canvas.setClock([this] { return now; });
        canvas.setStillRequest([this](double at, std::function<void(const QImage &)> answer) {
            requests.append(Request { at, std::move(answer) });
        });
        canvas.show();
        canvas.setDrawing(true);
    }

    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(&canvas, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&canvas, (from + to) / 2);
        QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&canvas, &move);
        QTest::mouseRelease(&canvas, Qt::LeftButton, modifiers, to);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&canvas, Qt::Key(key), modifiers); }

    QTemporaryDir directory;
    PreferencesStore preferences;
    double now = 100;
    QList<Request> requests;
    DrawingCanvas canvas;
};

QImage filled(QColor colour)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

// The live drawing canvas offscreen: the mapping of shapes to the editor's annotations, the drag
// geometry, labels, keys, undo and clearing, and cover pictures from stills that come late.
class DrawingCanvasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shapesBecomeTheEditorsAnnotations_data()
    {
        QTest::addColumn<InkShape>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("labelSize");
        QTest::addColumn<double>("extent"); // highlighter width or step radius
        using S = InkShape;
        const QList<QPointF> points { { 1, 1 }, { 20, 20 } };
        QTest::newRow("pen small") << S(S::Pen { points }, ClickColor::red, InkSize::small) << 4 << 3.0 << 0.0 << 0.0;
        QTest::newRow("marker large") << S(S::Marker { points }, ClickColor::red, InkSize::large) << 3 << 0.0 << 0.0
                                      << 36.0;
        QTest::newRow("arrow medium") << S(S::Arrow { { 0, 0 }, { 9, 9 } }, ClickColor::red, InkSize::medium) << 0
                                      << 5.0 << 0.0 << 0.0;
        QTest::newRow("rectangle large") << S(S::Rectangle { { 0, 0, 9, 9 } }, ClickColor::red, InkSize::large) << 1
                                         << 8.0 << 0.0 << 0.0;
        QTest::newRow("ellipse") << S(S::Ellipse { { 0, 0, 9, 9 } }, ClickColor::red, InkSize::medium) << 2 << 5.0
                                 << 0.0 << 0.0;
        QTest::newRow("text large") << S(S::Text { "Hi", { 3, 3 } }, ClickColor::red, InkSize::large) << 5 << 0.0
                                    << 40.0 << 0.0;
        QTest::newRow("step small") << S(S::Step { 2, { 3, 3 } }, ClickColor::red, InkSize::small) << 6 << 0.0 << 0.0
                                    << 14.0;
        QTest::newRow("cover") << S(
            S::Redaction { { 0, 0, 9, 9 }, InkRedaction::blur }, ClickColor::red, InkSize::medium)
                               << 7 << 0.0 << 0.0 << 0.0;
    }
    void shapesBecomeTheEditorsAnnotations()
    {
        QFETCH(InkShape, shape);
        QFETCH(int, kind);
        QFETCH(double, lineWidth);
        QFETCH(double, labelSize);
        QFETCH(double, extent);
        const EditorAnnotation annotation = InkShapeAnnotation::annotation(shape);
        QCOMPARE(int(annotation.shape.index()), kind);
        QCOMPARE(annotation.color, Theme::annotationColors().at(2).color);
        QCOMPARE(annotation.lineWidth.value_or(0), lineWidth);
        QCOMPARE(annotation.labelSize.value_or(0), labelSize);
        if (const auto *marker = std::get_if<EditorAnnotation::Highlighter>(&annotation.shape))
            QCOMPARE(marker->width, extent);
        if (const auto *step = std::get_if<EditorAnnotation::Step>(&annotation.shape))
            QCOMPARE(step->radius, extent);
        if (const auto *cover = std::get_if<EditorAnnotation::Redaction>(&annotation.shape)) {
            QCOMPARE(cover->mode, EditorRedactionMode::blur);
            // Without a picture yet, the grey placeholder.
            QCOMPARE(cover->patch, InkShapeAnnotation::coverPlaceholder());
            QCOMPARE(cover->patch.size(), QSize(1, 1));
        }
    }

    void boxesAndSquares_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("square");
        QTest::addColumn<QRectF>("box");
        QTest::newRow("plain") << QPointF(40, 25) << false << QRectF(10, 10, 30, 15);
        QTest::newRow("square grows the shorter side") << QPointF(40, 25) << true << QRectF(10, 10, 30, 30);
        QTest::newRow("square up and left") << QPointF(0, -20) << true << QRectF(-20, -20, 30, 30);
        QTest::newRow("square, no extent") << QPointF(10, 10) << true << QRectF(10, 10, 0, 0);
    }
    void boxesAndSquares()
    {
        QFETCH(QPointF, to);
        QFETCH(bool, square);
        QFETCH(QRectF, box);
        QCOMPARE(DrawingCanvas::box(QPointF(10, 10), to, square), box);
    }

    void shiftDragsASquare()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::rectangle);
        f.drag(QPoint(10, 10), QPoint(60, 30), Qt::ShiftModifier);
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        const auto &rectangle = std::get<InkShape::Rectangle>(f.canvas.ink().marks().first().shape.kind);
        QCOMPARE(rectangle.rect, QRectF(10, 10, 50, 50));
    }

    void labelsArePulledInAtTheEdges_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("origin");
        QTest::newRow("inside") << QPointF(20, 30) << QPointF(20, 30);
        QTest::newRow("lower right corner") << QPointF(399, 299) << QPointF(340, 300 - 48);
        QTest::newRow("right edge") << QPointF(380, 10) << QPointF(340, 10);
    }
    void labelsArePulledInAtTheEdges()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, origin);
        QCOMPARE(DrawingCanvas::labelOrigin(press, QSizeF(400, 300), InkSize::medium), origin);
    }

    void aTypedLabelIsCommittedOnReturnAndAbandonedOnEscape()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::text);
        QTest::mouseClick(&f.canvas, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(f.canvas.hasOpenLabel());
        QTest::keyClicks(f.canvas.labelField(), QStringLiteral("Hello"));
        QTest::keyClick(f.canvas.labelField(), Qt::Key_Return);
        QVERIFY(!f.canvas.hasOpenLabel());
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        QCOMPARE(std::get<InkShape::Text>(f.canvas.ink().marks().first().shape.kind).text, QStringLiteral("Hello"));

        QSignalSpy escape(&f.canvas, &DrawingCanvas::escapePressed);
        QTest::mouseClick(&f.canvas, Qt::LeftButton, {}, QPoint(20, 120));
        QTest::keyClicks(f.canvas.labelField(), QStringLiteral("Gone"));
        QTest::keyClick(f.canvas.labelField(), Qt::Key_Escape);
        QVERIFY(!f.canvas.hasOpenLabel());
        QCOMPARE(escape.count(), 0);
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        // A second Escape reaches the canvas.
        f.key(Qt::Key_Escape);
        QCOMPARE(escape.count(), 1);
    }

    void keys_data()
    {
        QTest::addColumn<InkTool>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<InkTool>("tool");
        QTest::addColumn<InkSize>("size");
        QTest::newRow("r") << InkTool::pen << int(Qt::Key_R) << 0 << InkTool::rectangle << InkSize::medium;
        QTest::newRow("o") << InkTool::pen << int(Qt::Key_O) << 0 << InkTool::circle << InkSize::medium;
        QTest::newRow("shift r does nothing")
            << InkTool::pen << int(Qt::Key_R) << int(Qt::ShiftModifier) << InkTool::pen << InkSize::medium;
        QTest::newRow("ctrl r does nothing")
            << InkTool::pen << int(Qt::Key_R) << int(Qt::ControlModifier) << InkTool::pen << InkSize::medium;
        QTest::newRow("shift b still redacts")
            << InkTool::pen << int(Qt::Key_B) << int(Qt::ShiftModifier) << InkTool::redact << InkSize::medium;
        QTest::newRow("l again leaves the laser")
            << InkTool::laser << int(Qt::Key_L) << 0 << InkTool::arrow << InkSize::medium;
        QTest::newRow("ctrl =") << InkTool::pen << int(Qt::Key_Equal) << int(Qt::ControlModifier) << InkTool::pen
                                << InkSize::large;
        QTest::newRow("ctrl -") << InkTool::pen << int(Qt::Key_Minus) << int(Qt::ControlModifier) << InkTool::pen
                                << InkSize::small;
        QTest::newRow("alt = does nothing")
            << InkTool::pen << int(Qt::Key_Equal) << int(Qt::AltModifier) << InkTool::pen << InkSize::medium;
    }
    void keys()
    {
        QFETCH(InkTool, before);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(InkTool, tool);
        QFETCH(InkSize, size);
        CanvasFixture f;
        f.canvas.setTool(InkTool::arrow);
        f.canvas.setTool(before);
        f.canvas.setRedaction(InkRedaction::blur);
        f.key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.canvas.tool(), tool);
        QCOMPARE(f.canvas.inkSize(), size);
        if (tool == InkTool::redact) {
            // b always means the solid cover, also for the editor.
            QCOMPARE(f.canvas.redaction(), InkRedaction::solid);
            QCOMPARE(EditorRedactionChoice::saved(&f.preferences), EditorRedactionMode::solid);
        }
    }

    void keysDoNothingWhileNotDrawing()
    {
        CanvasFixture f;
        f.canvas.setDrawing(false);
        f.key(Qt::Key_R);
        QCOMPARE(f.canvas.tool(), InkTool::pen);
    }

    void keepApplesToLaterMarks()
    {
        DrawingCanvas::Settings never;
        never.fadeDelay = InkFadeDelay::never;
        QVERIFY(CanvasFixture(true, never).canvas.keep());
        CanvasFixture f;
        QVERIFY(!f.canvas.keep());
        f.drag(QPoint(10, 10), QPoint(50, 50));
        f.key(Qt::Key_K);
        f.drag(QPoint(10, 60), QPoint(50, 90));
        QCOMPARE(f.canvas.ink().marks().at(0).kept, false);
        QCOMPARE(f.canvas.ink().marks().at(1).kept, true);
    }

    void undoAndTwoStageClear()
    {
        CanvasFixture f;
        QSignalSpy changed(&f.canvas, &DrawingCanvas::changed);
        f.canvas.undo();
        QCOMPARE(changed.count(), 0); // nothing to undo
        f.canvas.setTool(InkTool::step);
        QTest::mouseClick(&f.canvas, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseClick(&f.canvas, Qt::LeftButton, {}, QPoint(60, 30));
        QCOMPARE(f.canvas.ink().nextStep(), 3);
        f.canvas.setTool(InkTool::redact);
        f.drag(QPoint(100, 100), QPoint(150, 150));
        f.canvas.setTool(InkTool::pen);
        f.drag(QPoint(200, 100), QPoint(250, 150));
        QCOMPARE(f.canvas.ink().marks().size(), 4);
        f.canvas.undo();
        QCOMPARE(f.canvas.ink().marks().size(), 3);

        f.canvas.clear();
        QCOMPARE(f.canvas.covers().size(), 1);
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        QCOMPARE(f.canvas.ink().nextStep(), 1);
        f.canvas.clear();
        QVERIFY(f.canvas.covers().isEmpty());
        changed.clear();
        f.canvas.clear();
        QCOMPARE(changed.count(), 0);
    }

    // The clear key of a held "e" repeats; it clears once per press, so the covers that a second
    // press would take stay.
    void aHeldClearKeyClearsOnce()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::redact);
        f.drag(QPoint(100, 100), QPoint(150, 150));
        f.canvas.setTool(InkTool::pen);
        f.drag(QPoint(200, 100), QPoint(250, 150));
        const auto press = [&](bool repeat) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"), repeat);
            QApplication::sendEvent(&f.canvas, &event);
        };
        press(false);
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        QCOMPARE(f.canvas.covers().size(), 1);
        press(true);
        press(true);
        QCOMPARE(f.canvas.covers().size(), 1);
        press(false);
        QVERIFY(f.canvas.covers().isEmpty());
    }

    void aCoverCommittedBeforeItsStillGetsItLater()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::redact);
        f.drag(QPoint(100, 100), QPoint(150, 150));
        QCOMPARE(f.requests.size(), 1);
        const qint64 id = f.canvas.ink().marks().first().id;
        QVERIFY(f.canvas.patch(id).isNull()); // the grey placeholder meanwhile
        f.requests.first().answer(filled(Qt::green));
        QCOMPARE(f.canvas.patch(id).pixelColor(5, 5), QColor(Qt::black)); // solid
        QCOMPARE(f.canvas.patch(id).size(), QSize(50, 50));
    }

    void stillsOutOfOrderGoToTheirOwnPress()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::redact);
        f.canvas.setRedaction(InkRedaction::pixelate);
        // The first cover is committed without its still; the second press waits for its own.
        f.drag(QPoint(10, 10), QPoint(60, 60));
        QTest::mousePress(&f.canvas, Qt::LeftButton, {}, QPoint(200, 100));
        QTest::mouseMove(&f.canvas, QPoint(260, 160));
        QCOMPARE(f.requests.size(), 2);
        f.requests.at(1).answer(filled(Qt::blue));
        f.requests.at(0).answer(filled(Qt::red));
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, QPoint(260, 160));
        const QList<DrawingCanvas::Cover> covers = f.canvas.covers();
        QCOMPARE(covers.size(), 2);
        QCOMPARE(covers.at(0).patch.pixelColor(3, 3), QColor(Qt::red));
        QCOMPARE(covers.at(1).patch.pixelColor(3, 3), QColor(Qt::blue));
    }

    void aStillForAnUndoneCoverChangesNothing()
    {
        CanvasFixture f;
        f.canvas.setTool(InkTool::redact);
        f.drag(QPoint(10, 10), QPoint(60, 60));
        f.canvas.undo();
        f.requests.first().answer(filled(Qt::red));
        QVERIFY(f.canvas.covers().isEmpty());
    }

    void aStillAfterTheCanvasIsGoneIsDropped()
    {
        std::function<void(const QImage &)> answer;
        {
            CanvasFixture f;
            f.canvas.setTool(InkTool::redact);
            f.drag(QPoint(10, 10), QPoint(60, 60));
            answer = f.requests.first().answer;
        }
        answer(filled(Qt::red));
    }

    void aMovedCoverKeepsItsOldPictureWhereItLay()
    {
        QImage old(20, 20, QImage::Format_ARGB32_Premultiplied);
        old.fill(Qt::black);
        QImage fresh(20, 20, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::white);
        const QImage moved = CoverPatches::moved(fresh, QRectF(10, 10, 20, 20), old, QRectF(0, 0, 20, 20));
        QCOMPARE(moved.pixelColor(2, 2), QColor(Qt::black)); // lay under the cover before
        QCOMPARE(moved.pixelColor(15, 15), QColor(Qt::white));
        QCOMPARE(moved.pixelColor(15, 2), QColor(Qt::white));
    }

    void theStillIsTheLatestGrabBeforeThePress()
    {
        QList<RecordingSession::TimedFrame> frames;
        for (int i = 0; i < 3; ++i) {
            QImage image(1, 1, QImage::Format_RGB32);
            image.fill(QColor(i, i, i));
            frames.append({ image, MediaTime(qint64(i + 1) * 1'000'000'000, 1'000'000'000) });
        }
        QVERIFY(CoverPatches::stillBefore(frames, 1.0).isNull());
        QCOMPARE(CoverPatches::stillBefore(frames, 2.5).pixelColor(0, 0), QColor(1, 1, 1));
        QCOMPARE(CoverPatches::stillBefore(frames, 9).pixelColor(0, 0), QColor(2, 2, 2));
    }

    void marksFadeAndExpire()
    {
        CanvasFixture f; // three seconds
        f.drag(QPoint(10, 10), QPoint(50, 50));
        QCOMPARE(f.canvas.ink().marks().size(), 1);
        f.now += 3 + DrawingCanvas::fadeDuration + 0.01;
        QTRY_VERIFY_WITH_TIMEOUT(f.canvas.ink().marks().isEmpty(), 2000);
    }

    void withoutACompositorMarksAreSolidAndShapeTheWindow()
    {
        CanvasFixture f(false);
        QVERIFY(!f.canvas.offers(InkTool::spotlight));
        QVERIFY(f.canvas.paintedRegion().isEmpty());
        QSignalSpy shaped(&f.canvas, &DrawingCanvas::paintedRegionChanged);
        f.canvas.setTool(InkTool::marker);
        f.drag(QPoint(100, 100), QPoint(200, 100));
        QVERIFY(shaped.count() > 0);
        const QRegion painted = f.canvas.paintedRegion();
        QVERIFY(painted.contains(QPoint(150, 100)));
        QVERIFY(!painted.contains(QPoint(150, 150)));
        const QImage shown = f.canvas.grab().toImage();
        QCOMPARE(shown.pixelColor(150, 100).alpha(), 255);
        // The marker's translucent red, drawn solid (within the rounding of premultiplied pixels).
        const QColor red = Theme::annotationColors().at(2).color;
        const QColor pixel = shown.pixelColor(150, 100);
        QVERIFY(std::abs(pixel.red() - red.red()) <= 3 && std::abs(pixel.green() - red.green()) <= 3
            && std::abs(pixel.blue() - red.blue()) <= 3);
    }
};

QTEST_MAIN(DrawingCanvasTest)
#include "tst_drawingcanvas.moc"
