#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/IsolatedEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

Q_DECLARE_METATYPE(EditorTool)

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, 128));
    }
    return image;
}

// One canvas at 100 % with its undo stack, shown so that it can take the keyboard.
struct Fixture
{
    explicit Fixture(const QImage &image = picture(400, 300), const QSizeF &points = QSizeF(400, 300),
        PreferencesStore *preferences = nullptr)
        : canvas(image, points, preferences)
    {
        canvas.setUndoStack(&stack);
        canvas.show();
        canvas.activateWindow();
        QApplication::setActiveWindow(&canvas);
    }

    void drag(EditorTool tool, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        canvas.setTool(tool);
        QTest::mousePress(&canvas, Qt::LeftButton, modifiers, from);
        move((from + to) / 2, modifiers);
        move(to, modifiers);
        QTest::mouseRelease(&canvas, Qt::LeftButton, modifiers, to);
    }

    // With the left button held (QTest's own moves carry no modifiers).
    void move(QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(
            QEvent::MouseMove, QPointF(to), canvas.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&canvas, &event);
    }

    void click(EditorTool tool, QPoint at)
    {
        canvas.setTool(tool);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, at);
    }

    QUndoStack stack;
    EditorCanvasView canvas;
};

bool sendKey(QWidget *target, int key, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

template<class Shape> const Shape &shapeOf(const EditorAnnotation &annotation)
{
    return std::get<Shape>(annotation.shape);
}

} // namespace

// The editor's canvas: gestures into marks, one named undo step per change, the tool keys, labels,
// moving, crop and flattening.
class EditorCanvasTest : public QObject
{
    Q_OBJECT

private:
    IsolatedEnvironment m_isolated;

private Q_SLOTS:
    void startsAsOpened()
    {
        const QImage image = picture(800, 600);
        EditorCanvasView canvas(image, QSizeF(400, 300));
        QCOMPARE(canvas.pixelScale(), 2.0);
        QCOMPARE(canvas.tool(), EditorTool::arrow);
        QCOMPARE(canvas.redactionMode(), EditorRedactionMode::solid);
        QCOMPARE(canvas.image().cacheKey(), image.cacheKey());
        QVERIFY(!canvas.differsFromOriginal());
        QCOMPARE(canvas.renderedImage()->cacheKey(), image.cacheKey());
        // A point width of 1 or less counts as 1.
        QCOMPARE(EditorCanvasView(picture(20, 10), QSizeF(0, 0)).pixelScale(), 20.0);
    }

    void clicksKeepOnlySteps_data()
    {
        QTest::addColumn<EditorTool>("tool");
        QTest::addColumn<int>("kept");
        QTest::newRow("arrow") << EditorTool::arrow << 0;
        QTest::newRow("rectangle") << EditorTool::rectangle << 0;
        QTest::newRow("highlighter") << EditorTool::highlighter << 0;
        QTest::newRow("pen") << EditorTool::pen << 0;
        QTest::newRow("redact") << EditorTool::redact << 0;
        QTest::newRow("move on nothing") << EditorTool::move << 0;
        QTest::newRow("step") << EditorTool::step << 1;
    }

    void clicksKeepOnlySteps()
    {
        QFETCH(EditorTool, tool);
        QFETCH(int, kept);
        Fixture f;
        f.click(tool, QPoint(100, 100));
        QCOMPARE(f.canvas.annotations().size(), kept);
        QCOMPARE(f.stack.count(), kept);
    }

    void eachGestureIsOneNamedStep_data()
    {
        QTest::addColumn<EditorTool>("tool");
        QTest::addColumn<QString>("name");
        QTest::newRow("arrow") << EditorTool::arrow << QStringLiteral("Arrow");
        QTest::newRow("rectangle") << EditorTool::rectangle << QStringLiteral("Rectangle");
        QTest::newRow("highlighter") << EditorTool::highlighter << QStringLiteral("Highlighter");
        QTest::newRow("pen") << EditorTool::pen << QStringLiteral("Pen");
        QTest::newRow("step") << EditorTool::step << QStringLiteral("Step");
        QTest::newRow("redact") << EditorTool::redact << QStringLiteral("Solid");
    }

    void eachGestureIsOneNamedStep()
    {
        QFETCH(EditorTool, tool);
        QFETCH(QString, name);
        Fixture f;
        f.drag(tool, QPoint(50, 60), QPoint(150, 140));
        QCOMPARE(f.canvas.annotations().size(), 1);
        QCOMPARE(f.stack.count(), 1);
        QCOMPARE(f.stack.undoText(), name);
        f.stack.undo();
        QVERIFY(f.canvas.annotations().isEmpty());
        QVERIFY(!f.canvas.differsFromOriginal());
        f.stack.redo();
        QCOMPARE(f.canvas.annotations().size(), 1);
    }

    void shapesFollowThePointer()
    {
        Fixture f;
        f.drag(EditorTool::rectangle, QPoint(150, 140), QPoint(50, 60));
        QCOMPARE(shapeOf<EditorAnnotation::Rectangle>(f.canvas.annotations().last()).rect, QRectF(50, 60, 100, 80));
        // Dragged beyond the canvas, the point stays on the image.
        f.drag(EditorTool::arrow, QPoint(350, 250), QPoint(500, 400));
        QCOMPARE(shapeOf<EditorAnnotation::Arrow>(f.canvas.annotations().last()).tip, QPointF(400, 300));
        // Shift makes a straight highlighter of two points.
        f.drag(EditorTool::highlighter, QPoint(10, 10), QPoint(200, 40), Qt::ShiftModifier);
        QCOMPARE(shapeOf<EditorAnnotation::Highlighter>(f.canvas.annotations().last()).points,
            (QList<QPointF> { { 10, 10 }, { 200, 40 } }));
        QCOMPARE(f.canvas.annotations().last().color, f.canvas.color());
        QVERIFY(!f.canvas.annotations().last().lineWidth);
    }

    void stepNumbersAcrossUndo()
    {
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.click(EditorTool::step, QPoint(50 + 60 * i, 50));
        QCOMPARE(f.canvas.nextStep(), 4);
        f.stack.undo();
        QCOMPARE(f.canvas.nextStep(), 3);
        f.click(EditorTool::step, QPoint(300, 200));
        QCOMPARE(shapeOf<EditorAnnotation::Step>(f.canvas.annotations().last()).number, 3);
        // The radius follows the picture's size, within 16 … 28.
        QCOMPARE(shapeOf<EditorAnnotation::Step>(f.canvas.annotations().last()).radius, 16.0);
        Fixture large(picture(1000, 600), QSizeF(1000, 600));
        large.click(EditorTool::step, QPoint(20, 20));
        QCOMPARE(shapeOf<EditorAnnotation::Step>(large.canvas.annotations().last()).radius, 1000.0 / 52);
        Fixture huge(picture(2000, 1000), QSizeF(2000, 1000));
        huge.click(EditorTool::step, QPoint(20, 20));
        QCOMPARE(shapeOf<EditorAnnotation::Step>(huge.canvas.annotations().last()).radius, 28.0);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<EditorTool>("tool");
        const EditorTool start = EditorTool::arrow;
        const QString letters = QStringLiteral("varhptn");
        for (int i = 0; i < letters.size(); ++i) {
            QTest::addRow("%c", letters[i].toLatin1())
                << int(Qt::Key_A + letters[i].toLatin1() - 'a') << letters.mid(i, 1) << 0 << true << EditorTool(i);
        }
        QTest::newRow("b") << int(Qt::Key_B) << QStringLiteral("b") << 0 << true << EditorTool::redact;
        QTest::newRow("Shift+b") << int(Qt::Key_B) << QStringLiteral("B") << int(Qt::ShiftModifier) << true
                                 << EditorTool::redact;
        QTest::newRow("Shift+v is passed on")
            << int(Qt::Key_V) << QStringLiteral("V") << int(Qt::ShiftModifier) << false << start;
        QTest::newRow("Ctrl+v is passed on")
            << int(Qt::Key_V) << QStringLiteral("\x16") << int(Qt::ControlModifier) << false << start;
        QTest::newRow("Alt+v is passed on")
            << int(Qt::Key_V) << QStringLiteral("v") << int(Qt::AltModifier) << false << start;
        QTest::newRow("Super+b is passed on")
            << int(Qt::Key_B) << QStringLiteral("b") << int(Qt::MetaModifier) << false << start;
        QTest::newRow("keypad flag does not matter")
            << int(Qt::Key_5) << QStringLiteral("5") << int(Qt::KeypadModifier) << false << start;
        QTest::newRow("x") << int(Qt::Key_X) << QStringLiteral("x") << 0 << false << start;
        QTest::newRow("c without a receiver") << int(Qt::Key_C) << QStringLiteral("c") << 0 << false << start;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << QString() << 0 << false << start;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(bool, accepted);
        QFETCH(EditorTool, tool);
        QTemporaryDir dir;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        preferences.set(QString::fromLatin1(EditorRedactionChoice::key), qint64(1));
        Fixture f(picture(400, 300), QSizeF(400, 300), &preferences);
        QCOMPARE(f.canvas.redactionMode(), EditorRedactionMode::blur);
        QSignalSpy changes(&f.canvas, &EditorCanvasView::toolChanged);
        QCOMPARE(sendKey(&f.canvas, key, text, Qt::KeyboardModifiers(modifiers)), accepted);
        QCOMPARE(f.canvas.tool(), tool);
        QCOMPARE(changes.size(), accepted ? 1 : 0);
        if (tool == EditorTool::redact) {
            // The key always means solid, and remembers it.
            QCOMPARE(f.canvas.redactionMode(), EditorRedactionMode::solid);
            QCOMPARE(preferences.value(QString::fromLatin1(EditorRedactionChoice::key)), QVariant(qint64(2)));
        } else {
            QCOMPARE(f.canvas.redactionMode(), EditorRedactionMode::blur);
        }
    }

    void cropKey()
    {
        Fixture f;
        QSignalSpy crops(&f.canvas, &EditorCanvasView::cropRequested);
        QVERIFY(sendKey(&f.canvas, Qt::Key_C, QStringLiteral("c")));
        QCOMPARE(crops.size(), 1);
        QCOMPARE(f.canvas.tool(), EditorTool::arrow);
        QVERIFY(!sendKey(&f.canvas, Qt::Key_C, QStringLiteral("C"), Qt::ShiftModifier));
        QCOMPARE(crops.size(), 1);
    }

    void toolLettersComeBeforeShortcuts()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.canvas));
        f.canvas.setFocus();
        QAction letter(QStringLiteral("Letter"));
        letter.setShortcut(QKeySequence(Qt::Key_V));
        QAction escape(QStringLiteral("Escape"));
        escape.setShortcut(QKeySequence(Qt::Key_Escape));
        f.canvas.addAction(&letter);
        f.canvas.addAction(&escape);
        QSignalSpy letters(&letter, &QAction::triggered);
        QSignalSpy escapes(&escape, &QAction::triggered);
        QTest::keyClick(&f.canvas, Qt::Key_V);
        QCOMPARE(f.canvas.tool(), EditorTool::move);
        QCOMPARE(letters.size(), 0);
        // Escape while typing a label ends the label, not something of the window.
        f.click(EditorTool::text, QPoint(40, 50));
        QTRY_VERIFY(f.canvas.labelField() && f.canvas.labelField()->hasFocus());
        QTest::keyClicks(f.canvas.labelField(), QStringLiteral("Typed"));
        QTest::keyClick(f.canvas.labelField(), Qt::Key_Escape);
        QCOMPARE(escapes.size(), 0);
        QVERIFY(!f.canvas.isEditingLabel());
        QCOMPARE(f.canvas.annotations().size(), 1);
    }

    void storedRedactionMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("missing") << QVariant() << int(EditorRedactionMode::solid);
        QTest::newRow("0") << QVariant(qint64(0)) << int(EditorRedactionMode::pixelate);
        QTest::newRow("1") << QVariant(qint64(1)) << int(EditorRedactionMode::blur);
        QTest::newRow("2") << QVariant(qint64(2)) << int(EditorRedactionMode::solid);
        QTest::newRow("9") << QVariant(qint64(9)) << int(EditorRedactionMode::solid);
        QTest::newRow("true is no integer") << QVariant(true) << int(EditorRedactionMode::solid);
        QTest::newRow("1.0 is no integer") << QVariant(1.0) << int(EditorRedactionMode::solid);
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << int(EditorRedactionMode::solid);
    }

    void storedRedactionMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        QTemporaryDir dir;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        preferences.set(QString::fromLatin1(EditorRedactionChoice::key), stored);
        QCOMPARE(int(EditorRedactionChoice::saved(&preferences)), mode);
        // What is written reads back after a restart.
        EditorRedactionChoice::save(&preferences, EditorRedactionMode::pixelate);
        PreferencesStore reread(preferences.filePath());
        QCOMPARE(EditorRedactionChoice::saved(&reread), EditorRedactionMode::pixelate);
        QCOMPARE(EditorRedactionChoice::saved(nullptr), EditorRedactionMode::solid);
    }

    void redactionsAreCutFromTheSource()
    {
        Fixture f;
        f.drag(EditorTool::redact, QPoint(40, 40), QPoint(140, 140));
        QCOMPARE(f.canvas.image().pixel(90, 90), qRgb(0, 0, 0));
        f.canvas.setRedactionMode(EditorRedactionMode::pixelate);
        f.drag(EditorTool::redact, QPoint(100, 100), QPoint(200, 160));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Pixelate (not secure)"));
        const auto &cover = shapeOf<EditorAnnotation::Redaction>(f.canvas.annotations().last());
        // The cover shows the picture's own pixels, not the black box under it.
        QVERIFY(cover.patch.pixel(5, 5) != qRgb(0, 0, 0));
        QCOMPARE(cover.rect, QRectF(100, 100, 100, 60));
        // Both covers are pasted into the shown picture, the later on top; nothing else to draw.
        QCOMPARE(f.canvas.image().pixel(60, 60), qRgb(0, 0, 0));
        QCOMPARE(f.canvas.image().pixel(120, 120), cover.patch.pixel(20, 20));
        QCOMPARE(f.canvas.renderedImage()->cacheKey(), f.canvas.image().cacheKey());
        // A cover is never drawn as a mark over the picture.
        QCOMPARE(f.canvas.source().cacheKey(), f.canvas.original().cacheKey());
    }

    void movingAMark()
    {
        Fixture f;
        f.drag(EditorTool::rectangle, QPoint(50, 50), QPoint(100, 100));
        f.drag(EditorTool::arrow, QPoint(300, 50), QPoint(350, 100));
        f.canvas.setTool(EditorTool::move);
        QTest::mousePress(&f.canvas, Qt::LeftButton, {}, QPoint(75, 75));
        f.move(QPoint(105, 95));
        // While held the mark is out of the list but still in the document and in its render.
        QCOMPARE(f.canvas.annotations().size(), 1);
        QCOMPARE(f.canvas.currentAnnotations().size(), 2);
        QCOMPARE(
            shapeOf<EditorAnnotation::Rectangle>(f.canvas.currentAnnotations().first()).rect, QRectF(80, 70, 50, 50));
        const QImage flattened = *f.canvas.renderedImage();
        QCOMPARE(flattened.pixel(80, 95), f.canvas.color().rgb());
        QVERIFY(flattened.pixel(50, 75) == f.canvas.source().pixel(50, 75));
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, QPoint(105, 95));
        QCOMPARE(f.stack.count(), 3);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move"));
        // The mark keeps its place in the drawing order.
        QCOMPARE(shapeOf<EditorAnnotation::Rectangle>(f.canvas.annotations().first()).rect, QRectF(80, 70, 50, 50));
        f.stack.undo();
        QCOMPARE(shapeOf<EditorAnnotation::Rectangle>(f.canvas.annotations().first()).rect, QRectF(50, 50, 50, 50));

        // Taken up and put down in place: no step, same index.
        QTest::mouseClick(&f.canvas, Qt::LeftButton, {}, QPoint(75, 75));
        QCOMPARE(f.stack.index(), 2);
        QCOMPARE(f.canvas.annotations().size(), 2);
        QVERIFY(std::holds_alternative<EditorAnnotation::Rectangle>(f.canvas.annotations().first().shape));
    }

    void movingACoverStopsAtTheEdge()
    {
        Fixture f;
        f.canvas.setRedactionMode(EditorRedactionMode::pixelate);
        f.drag(EditorTool::redact, QPoint(20, 20), QPoint(80, 60));
        const QImage before = shapeOf<EditorAnnotation::Redaction>(f.canvas.annotations().first()).patch;
        f.drag(EditorTool::move, QPoint(50, 40), QPoint(0, 0));
        const auto &moved = shapeOf<EditorAnnotation::Redaction>(f.canvas.annotations().first());
        QCOMPARE(moved.rect, QRectF(0, 0, 60, 40));
        // Renewed for the pixels now under it.
        QVERIFY(moved.patch.cacheKey() != before.cacheKey());
        f.drag(EditorTool::move, QPoint(10, 10), QPoint(30, 30));
        const auto &back = shapeOf<EditorAnnotation::Redaction>(f.canvas.annotations().first());
        QCOMPARE(back.rect, QRectF(20, 20, 60, 40));
        QCOMPARE(back.patch, before);
    }

    void labels()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.canvas));
        f.click(EditorTool::text, QPoint(40, 50));
        QLineEdit *field = f.canvas.labelField();
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Look"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!f.canvas.isEditingLabel());
        QCOMPARE(f.canvas.annotations().size(), 1);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Text"));
        const auto &label = shapeOf<EditorAnnotation::Label>(f.canvas.annotations().first());
        QCOMPARE(label.text, QStringLiteral("Look"));
        QCOMPARE(label.origin, QPointF(40, 50));

        // Blank text is dropped.
        f.click(EditorTool::text, QPoint(40, 150));
        QTest::keyClicks(f.canvas.labelField(), QStringLiteral("   "));
        QTest::keyClick(f.canvas.labelField(), Qt::Key_Return);
        QCOMPARE(f.canvas.annotations().size(), 1);

        // Clicking elsewhere keeps it; near the far corner the label moves in.
        f.click(EditorTool::text, QPoint(395, 295));
        QTest::keyClicks(f.canvas.labelField(), QStringLiteral("Kept"));
        f.click(EditorTool::arrow, QPoint(10, 10));
        QCOMPARE(f.canvas.annotations().size(), 2);
        QCOMPARE(shapeOf<EditorAnnotation::Label>(f.canvas.annotations().last()).origin, QPointF(340, 272));
        QVERIFY(!f.canvas.isEditingLabel());
    }

    // However the typing ends, what was typed stays as one undo step of its own: the first undo takes
    // the label away, the next one the mark before it.
    void endingTheTypingKeepsTheText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Escape") << QStringLiteral("Escape") << QStringLiteral("Typed words") << true;
        QTest::newRow("Return") << QStringLiteral("Return") << QStringLiteral("Typed words") << true;
        QTest::newRow("keypad Enter") << QStringLiteral("Enter") << QStringLiteral("Typed words") << true;
        QTest::newRow("a click elsewhere") << QStringLiteral("click") << QStringLiteral("Typed words") << true;
        QTest::newRow("the keyboard going elsewhere")
            << QStringLiteral("focus") << QStringLiteral("Typed words") << true;
        QTest::newRow("Escape, blank") << QStringLiteral("Escape") << QStringLiteral("   ") << false;
        QTest::newRow("Escape, nothing typed") << QStringLiteral("Escape") << QStringLiteral("") << false;
    }

    void endingTheTypingKeepsTheText()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        Fixture f;
        QLineEdit elsewhere(&f.canvas);
        elsewhere.setGeometry(0, 280, 40, 20);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.canvas));
        f.drag(EditorTool::rectangle, QPoint(200, 100), QPoint(300, 150));
        QCOMPARE(f.stack.count(), 1);

        f.click(EditorTool::text, QPoint(40, 50));
        QTRY_VERIFY(f.canvas.labelField() && f.canvas.labelField()->hasFocus());
        QTest::keyClicks(f.canvas.labelField(), typed);
        if (how == QLatin1String("Escape"))
            QTest::keyClick(f.canvas.labelField(), Qt::Key_Escape);
        else if (how == QLatin1String("Return"))
            QTest::keyClick(f.canvas.labelField(), Qt::Key_Return);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(f.canvas.labelField(), Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("click"))
            f.click(EditorTool::arrow, QPoint(10, 10));
        else
            elsewhere.setFocus(Qt::OtherFocusReason);
        QVERIFY(!f.canvas.isEditingLabel());

        if (!kept) {
            QCOMPARE(f.canvas.annotations().size(), 1);
            QCOMPARE(f.stack.count(), 1);
            return;
        }
        QCOMPARE(f.canvas.annotations().size(), 2);
        QCOMPARE(shapeOf<EditorAnnotation::Label>(f.canvas.annotations().last()).text, typed);
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Text"));
        f.stack.undo();
        QCOMPARE(f.canvas.annotations().size(), 1);
        QVERIFY(std::holds_alternative<EditorAnnotation::Rectangle>(f.canvas.annotations().first().shape));
        f.stack.undo();
        QVERIFY(f.canvas.annotations().isEmpty());
        f.stack.redo();
        f.stack.redo();
        QCOMPARE(f.canvas.annotations().size(), 2);
        QCOMPARE(shapeOf<EditorAnnotation::Label>(f.canvas.annotations().last()).text, typed);
    }

    void cropMovesMarksInOneStep()
    {
        Fixture f(picture(800, 600), QSizeF(400, 300));
        f.drag(EditorTool::rectangle, QPoint(100, 100), QPoint(200, 150));
        f.drag(EditorTool::redact, QPoint(60, 60), QPoint(90, 90));
        const QImage shown = f.canvas.image();
        QSignalSpy changes(&f.canvas, &EditorCanvasView::imageChanged);
        f.canvas.crop(QRectF(50.25, 40, 200, 100));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Crop"));
        QCOMPARE(f.stack.count(), 3);
        QCOMPARE(changes.size(), 1);
        // Pixels 101 … 500 by 80 … 280, rounded half away from zero.
        QCOMPARE(f.canvas.source().size(), QSize(400, 200));
        QCOMPARE(f.canvas.imageSize(), QSizeF(200, 100));
        QCOMPARE(f.canvas.source().pixel(0, 0), f.canvas.original().pixel(101, 80));
        QCOMPARE(shapeOf<EditorAnnotation::Rectangle>(f.canvas.annotations().first()).rect,
            QRectF(100 - 50.5, 100 - 40, 100, 50));
        // The cover still lies over the same pixels.
        QCOMPARE(f.canvas.image().pixel(19, 40), qRgb(0, 0, 0));
        QCOMPARE(f.canvas.image().pixel(18, 40), shown.pixel(119, 120));
        QCOMPARE(f.canvas.renderedImage()->size(), QSize(400, 200));

        f.stack.undo();
        QCOMPARE(f.canvas.source().cacheKey(), f.canvas.original().cacheKey());
        QCOMPARE(f.canvas.imageSize(), QSizeF(400, 300));
        QCOMPARE(shapeOf<EditorAnnotation::Rectangle>(f.canvas.annotations().first()).rect, QRectF(100, 100, 100, 50));
        QCOMPARE(f.canvas.annotations().size(), 2);
    }

    void cropThatChangesNothing_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("whole picture") << QRectF(0, 0, 400, 300);
        QTest::newRow("beyond the picture") << QRectF(-10, -10, 500, 500);
        QTest::newRow("rounds to nothing") << QRectF(10, 10, 0.2, 50);
        QTest::newRow("outside") << QRectF(500, 10, 20, 20);
    }

    void cropThatChangesNothing()
    {
        QFETCH(QRectF, rect);
        Fixture f;
        f.canvas.crop(rect);
        QCOMPARE(f.stack.count(), 0);
        QCOMPARE(f.canvas.source().cacheKey(), f.canvas.original().cacheKey());
    }

    void flattening()
    {
        Fixture f(picture(800, 600), QSizeF(400, 300));
        f.drag(EditorTool::rectangle, QPoint(100, 100), QPoint(200, 150));
        const QImage flattened = *f.canvas.renderedImage();
        QCOMPARE(flattened.size(), QSize(800, 600));
        // The rectangle's left edge at x = 100 points is at 200 pixels.
        QCOMPARE(flattened.pixel(200, 250), f.canvas.color().rgb());
        QCOMPARE(flattened.pixel(300, 250), f.canvas.source().pixel(300, 250));
    }

    void toleranceFollowsTheZoom()
    {
        Fixture f;
        f.drag(EditorTool::rectangle, QPoint(100, 100), QPoint(200, 200));
        // Six screen points beyond the stroke's half width.
        QVERIFY(f.canvas.markIndex(QPointF(92.5, 150)));
        f.canvas.resize(800, 600);
        QVERIFY(!f.canvas.markIndex(QPointF(92.5, 150)));
        QVERIFY(f.canvas.markIndex(QPointF(95.5, 150)));
    }
};

QTEST_MAIN(EditorCanvasTest)
#include "tst_editorcanvas.moc"
