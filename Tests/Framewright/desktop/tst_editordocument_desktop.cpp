/*
 * Drives the editor's document view with real key presses and mouse drags sent by xdotool, and
 * checks the result in the same process. A small window owns the undo stack, gives it to the
 * canvas and turns the canvas's crop request into a crop view whose signals apply or drop the
 * crop. The single test then draws four marks, crops, compares the flattened picture pixel by
 * pixel and undoes once. xdotool has already exited when the checks begin, so its events are
 * handled while the waiting checks run the event loop; plain comparisons come only after such a
 * wait.
 */
#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorCropView.h"
#include "Framewright/Editor/EditorDocumentView.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// Runs one xdotool command chain and blocks until it ends. A start failure, a run over ten
// seconds, a crash and a non-zero exit code all give false. True says only that the input was
// sent, not that the window has handled it.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The editor's document in a plain window, wired as the editor window wires it: "c" starts cropping,
// Return crops, Escape leaves, Ctrl+Z undoes.
class DocumentWindow : public QWidget
{
public:
    explicit DocumentWindow(const QImage &image)
        : view(new EditorDocumentView(image, QSizeF(image.size()), nullptr, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        view->canvas()->setUndoStack(&stack);
        QAction *undo = stack.createUndoAction(this);
        undo->setShortcut(QKeySequence::Undo);
        addAction(undo);
        // Each request gets a new crop view with its own connections, so a later crop does not
        // reuse the signals of an earlier one.
        QObject::connect(view->canvas(), &EditorCanvasView::cropRequested, this, [this] {
            EditorCropView *crop = view->beginCrop();
            QObject::connect(crop, &EditorCropView::applyRequested, this, [this, crop] {
                // The rectangle is copied out before endCrop takes the crop view down; the crop
                // itself then goes through the canvas, where it lands on the undo stack as one
                // step.
                const QRectF rect = crop->cropRect();
                view->endCrop();
                view->canvas()->crop(rect);
            });
            QObject::connect(crop, &EditorCropView::cancelRequested, this, [this] { view->endCrop(); });
        });
        resize(700, 500);
    }

    QUndoStack stack;
    EditorDocumentView *view;
};

// Gives only the arguments of a mousemove, so that callers can append a click or a button press
// and send the lot as one xdotool chain.
QStringList at(const QPoint &global)
{
    return { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) };
}

} // namespace

// The document view driven as a user drives it, by keys and drags on a real X server: marks, a blur
// box, a label, then a crop, and one undo that takes the crop back with its picture, size and marks.
class EditorDocumentDesktopTest : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_isolated;

    // Where a picture point is on the screen now.
    static QPoint screenPoint(const DocumentWindow &window, const QPointF &imagePoint)
    {
        const EditorCanvasView *canvas = window.view->canvas();
        // The canvas may be shown scaled, so the factor is taken from its present width: a
        // 400-wide picture on a 400-wide canvas gives 1, on an 800-wide one 2, and point (30, 40)
        // would then lie at (60, 80) in the canvas.
        const double scale = canvas->width() / canvas->imageSize().width();
        return canvas->mapToGlobal((imagePoint * scale).toPoint());
    }

    static bool drag(const DocumentWindow &window, const QPointF &from, const QPointF &to)
    {
        // Both ends are worked out before the button goes down. The pointer passes through the
        // midpoint, so the drag has a move between press and release besides the one onto its end.
        const QPoint a = screenPoint(window, from);
        const QPoint b = screenPoint(window, to);
        return xdotool(at(a) + QStringList { QStringLiteral("mousedown"), QStringLiteral("1") } + at((a + b) / 2)
            + at(b) + QStringList { QStringLiteral("mouseup"), QStringLiteral("1") });
    }

private Q_SLOTS:
    void marksCropAndOneUndo()
    {
        const QImage source = PatternWindow::pattern(QSize(400, 300));
        DocumentWindow window(source);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        EditorCanvasView *canvas = window.view->canvas();
        canvas->setFocus();
        // At this width one picture point is one screen pixel, which the whole-number crop
        // rectangles below rely on.
        QTRY_COMPARE(canvas->width(), 400);

        QVERIFY(xdotool({ "key", "v" }));
        QTRY_COMPARE(canvas->tool(), EditorTool::move);
        QVERIFY(xdotool({ "key", "a" }));
        QTRY_COMPARE(canvas->tool(), EditorTool::arrow);
        QVERIFY(drag(window, QPointF(30, 40), QPointF(140, 90)));
        QTRY_COMPARE(canvas->annotations().size(), 1);

        QVERIFY(xdotool({ "key", "b" }));
        QTRY_COMPARE(canvas->tool(), EditorTool::redact);
        // The mode menu's choice, as the editor window sets it.
        canvas->setRedactionMode(EditorRedactionMode::blur);
        QVERIFY(drag(window, QPointF(200, 40), QPointF(320, 130)));
        QTRY_COMPARE(canvas->annotations().size(), 2);
        // The undo text names the mark by its mode, which shows that the blur mode was in force
        // when the box was drawn.
        QCOMPARE(window.stack.undoText(), QStringLiteral("Blur (not secure)"));

        QVERIFY(xdotool({ "key", "n" }));
        QTRY_COMPARE(canvas->tool(), EditorTool::step);
        QVERIFY(xdotool(at(screenPoint(window, QPointF(60, 200))) + QStringList { "click", "1" }));
        QTRY_COMPARE(canvas->annotations().size(), 3);

        QVERIFY(xdotool({ "key", "t" }));
        QTRY_COMPARE(canvas->tool(), EditorTool::text);
        QVERIFY(xdotool(at(screenPoint(window, QPointF(150, 210))) + QStringList { "click", "1" }));
        QTRY_VERIFY(canvas->isEditingLabel());
        // Typing before the label field has the focus would send the letters to the canvas, where
        // single letters pick tools.
        QTRY_VERIFY(canvas->labelField()->hasFocus());
        QVERIFY(xdotool({ "type", "Hi there" }));
        QTRY_COMPARE(canvas->labelField()->text(), QStringLiteral("Hi there"));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_COMPARE(canvas->annotations().size(), 4);
        // The focus must be back on the canvas before "c" is pressed, or the key would not start a
        // crop.
        QTRY_VERIFY(canvas->hasFocus());
        // A copy taken before the crop, to compare with the marks that the undo brings back.
        const QList<EditorAnnotation> marks = canvas->annotations();

        QVERIFY(xdotool({ "key", "c" }));
        QTRY_VERIFY(window.view->cropView());
        EditorCropView *crop = window.view->cropView();
        QTRY_VERIFY(crop->hasFocus());
        // The top-left corner in by (10, 10), then the bottom-right one in by (50, 40).
        QVERIFY(drag(window, QPointF(0, 0), QPointF(10, 10)));
        // The corner moves from (0, 0) to (10, 10), leaving 400 - 10 = 390 by 300 - 10 = 290. The
        // second drag puts the right edge at 350 and the lower one at 260, which leaves 340 by
        // 250.
        QTRY_COMPARE(crop->cropRect(), QRectF(10, 10, 390, 290));
        QVERIFY(drag(window, QPointF(400, 300), QPointF(350, 260)));
        QTRY_COMPARE(crop->cropRect(), QRectF(10, 10, 340, 250));
        QVERIFY(xdotool({ "key", "Return" }));
        QTRY_VERIFY(!window.view->cropView());
        QTRY_COMPARE(canvas->source().size(), QSize(340, 250));
        QCOMPARE(window.stack.undoText(), QStringLiteral("Crop"));

        // The flattened picture differs from the source only under the marks, and does under each.
        const QImage flattened = canvas->renderedImage()->convertToFormat(QImage::Format_RGB32);
        QCOMPARE(flattened.size(), QSize(340, 250));
        const QImage cropped = source.copy(10, 10, 340, 250).convertToFormat(QImage::Format_RGB32);
        // Each mark's bounds grow by one pixel on every side and are rounded outwards, so that
        // softened edge pixels still count as under the mark.
        QList<QRect> covered;
        for (const EditorAnnotation &mark : canvas->annotations())
            covered.append(mark.drawingBounds().adjusted(-1, -1, 1, 1).toAlignedRect());
        QList<int> changedUnder(covered.size(), 0);
        int stray = 0;
        for (int y = 0; y < flattened.height(); ++y) {
            for (int x = 0; x < flattened.width(); ++x) {
                if (flattened.pixel(x, y) == cropped.pixel(x, y))
                    continue;
                bool under = false;
                // The loop does not stop at the first hit: a changed pixel where two marks overlap
                // counts for both, and is stray only if no mark holds it.
                for (qsizetype i = 0; i < covered.size(); ++i) {
                    if (covered[i].contains(x, y)) {
                        under = true;
                        ++changedUnder[i];
                    }
                }
                stray += under ? 0 : 1;
            }
        }
        QCOMPARE(stray, 0);
        for (qsizetype i = 0; i < covered.size(); ++i)
            QVERIFY2(changedUnder[i] > 50, qPrintable(QStringLiteral("mark %1").arg(i)));

        // One Ctrl+Z gives back the picture, its size and the marks where they were.
        QVERIFY(xdotool({ "key", "ctrl+z" }));
        // Equal cache keys mean that the canvas shares the original's image data again, which is
        // stricter than equal pixels.
        QTRY_COMPARE(canvas->source().cacheKey(), canvas->original().cacheKey());
        QCOMPARE(canvas->imageSize(), QSizeF(400, 300));
        QCOMPARE(canvas->annotations().size(), marks.size());
        for (qsizetype i = 0; i < marks.size(); ++i)
            QCOMPARE(canvas->annotations()[i].drawingBounds(), marks[i].drawingBounds());
        QTRY_COMPARE(canvas->width(), 400);
    }
};

QTEST_MAIN(EditorDocumentDesktopTest)
#include "tst_editordocument_desktop.moc"
