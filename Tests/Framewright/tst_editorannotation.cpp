#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorAnnotation.h"
#include "Framewright/Editor/EditorMarks.h"
#include "Framewright/Editor/EditorTool.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(EditorAnnotation)

namespace {

const QColor red = Theme::annotationColors().at(2).color;
const QColor white = Theme::annotationColors().at(1).color;

EditorAnnotation mark(const EditorAnnotation::Shape &shape, const QColor &color = red)
{
    return EditorAnnotation { shape, color, {}, {} };
}

QImage patchPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    return picture;
}

// The smallest rectangle holding every pixel whose alpha is above the threshold.
QRect inkBounds(const QImage &image, int threshold = 0)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > threshold)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QImage drawn(const EditorAnnotation &annotation, const QSize &size = QSize(200, 160), bool labelText = true)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    annotation.draw(painter, labelText);
    return image;
}

bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 × %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// The marks of the annotation editor as values: their size, emptiness, movement, hit testing and how
// they are drawn.
class EditorAnnotationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tools()
    {
        QString letters;
        for (const EditorTool tool : EditorTools::allCases())
            letters += EditorTools::keyLetter(tool);
        QCOMPARE(letters, QStringLiteral("varhptnb"));
        QCOMPARE(EditorTools::fromRawValue(7), EditorTool::redact);
        QVERIFY(!EditorTools::fromRawValue(8));
        QVERIFY(!EditorTools::fromRawValue(-1));
        QCOMPARE(EditorTools::title(EditorTool::step), QStringLiteral("Step"));
        QCOMPARE(EditorTools::cursorShape(EditorTool::text), Qt::IBeamCursor);
        QCOMPARE(EditorTools::cursorShape(EditorTool::move), Qt::ArrowCursor);
        QCOMPARE(EditorTools::cursorShape(EditorTool::pen), Qt::CrossCursor);
        QVERIFY(!EditorTools::redactGlyph().isNull());
    }

    void labelRectMeasuresTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size");
        QTest::newRow("default size") << QStringLiteral("Look here") << 15.0;
        QTest::newRow("larger") << QStringLiteral("Look here") << 30.0;
        QTest::newRow("empty") << QString() << 15.0;
    }

    void labelRectMeasuresTheText()
    {
        QFETCH(QString, text);
        QFETCH(double, size);
        const QPointF origin(12.5, 40);
        const double measured = QFontMetricsF(EditorAnnotation::labelFont(size)).horizontalAdvance(text);
        const QRectF bubble = EditorAnnotation::labelRect(text, origin, size);
        QCOMPARE(bubble.topLeft(), origin);
        QCOMPARE(bubble.width(), std::round(size * 4 / 3) + std::ceil(measured));
        QCOMPARE(bubble.height(), std::round(size * 28 / 15));
        if (text.isEmpty())
            QCOMPARE(bubble.size(), QSizeF(20, 28));
        else
            QVERIFY(bubble.width() > 20);
    }

    void drawingBounds_data()
    {
        QTest::addColumn<EditorAnnotation>("annotation");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("arrow") << mark(EditorAnnotation::Arrow { { 50, 60 }, { 10, 20 } }) << QRectF(-10, 0, 80, 80);
        EditorAnnotation thin = mark(EditorAnnotation::Arrow { { 0, 0 }, { 10, 0 } });
        thin.lineWidth = 2;
        QTest::newRow("arrow of width 2") << thin << QRectF(-8, -8, 26, 16);
        QTest::newRow("rectangle") << mark(EditorAnnotation::Rectangle { { 10, 10, 30, 20 } }) << QRectF(6, 6, 38, 28);
        EditorAnnotation ellipse = mark(EditorAnnotation::Ellipse { { 10, 10, 30, 20 } });
        ellipse.lineWidth = 6;
        QTest::newRow("ellipse of width 6") << ellipse << QRectF(4, 4, 42, 32);
        QTest::newRow("highlighter") << mark(EditorAnnotation::Highlighter { { { 10, 10 }, { 30, 5 } }, 24 })
                                     << QRectF(-14, -19, 68, 53);
        QTest::newRow("empty highlighter")
            << mark(EditorAnnotation::Highlighter { {}, 24 }) << QRectF(-24, -24, 48, 48);
        QTest::newRow("pen") << mark(EditorAnnotation::Pen { { { 10, 10 }, { 30, 5 } } }) << QRectF(6, 1, 28, 13);
        QTest::newRow("step") << mark(EditorAnnotation::Step { 3, { 50, 50 }, 16 }) << QRectF(32, 32, 36, 36);
        QTest::newRow("redaction") << mark(EditorAnnotation::Redaction { { 5, 6, 7, 8 }, EditorRedactionMode::solid,
            {} }) << QRectF(5, 6, 7, 8);
    }

    void drawingBounds()
    {
        QFETCH(EditorAnnotation, annotation);
        QFETCH(QRectF, bounds);
        QCOMPARE(annotation.drawingBounds(), bounds);
    }

    void labelBounds()
    {
        const EditorAnnotation label = mark(EditorAnnotation::Label { QStringLiteral("Hi there"), { 10, 10 } });
        QCOMPARE(label.drawingBounds(),
            EditorAnnotation::labelRect(QStringLiteral("Hi there"), { 10, 10 }).adjusted(-2, -2, 2, 2));
    }

    void emptiness_data()
    {
        QTest::addColumn<EditorAnnotation>("annotation");
        QTest::addColumn<bool>("empty");
        QTest::newRow("arrow of 3.9") << mark(EditorAnnotation::Arrow { { 0, 0 }, { 3.9, 0 } }) << true;
        QTest::newRow("arrow of 4") << mark(EditorAnnotation::Arrow { { 0, 0 }, { 0, 4 } }) << false;
        QTest::newRow("flat rectangle") << mark(EditorAnnotation::Rectangle { { 0, 0, 50, 3 } }) << true;
        QTest::newRow("rectangle") << mark(EditorAnnotation::Rectangle { { 0, 0, 4, 4 } }) << false;
        QTest::newRow("narrow ellipse") << mark(EditorAnnotation::Ellipse { { 0, 0, 2, 40 } }) << true;
        QTest::newRow("one-point pen") << mark(EditorAnnotation::Pen { { { 1, 1 } } }) << true;
        QTest::newRow("two-point highlighter")
            << mark(EditorAnnotation::Highlighter { { { 1, 1 }, { 1, 1 } }, 24 }) << false;
        QTest::newRow("empty label") << mark(EditorAnnotation::Label { QString(), {} }) << true;
        QTest::newRow("label") << mark(EditorAnnotation::Label { QStringLiteral("x"), {} }) << false;
        QTest::newRow("step") << mark(EditorAnnotation::Step { 1, {}, 16 }) << false;
        QTest::newRow("redaction without patch")
            << mark(EditorAnnotation::Redaction { { 0, 0, 40, 40 }, EditorRedactionMode::solid, {} }) << true;
        QTest::newRow("small redaction") << mark(
            EditorAnnotation::Redaction { { 0, 0, 40, 3 }, EditorRedactionMode::solid, patchPicture(40, 3) })
                                         << true;
        QTest::newRow("redaction") << mark(EditorAnnotation::Redaction { { 0, 0, 40, 4 }, EditorRedactionMode::blur,
            patchPicture(40, 4) }) << false;
    }

    void emptiness()
    {
        QFETCH(EditorAnnotation, annotation);
        QFETCH(bool, empty);
        QCOMPARE(annotation.isEmpty(), empty);
    }

    void actionNames()
    {
        QCOMPARE(mark(EditorAnnotation::Ellipse {}).actionName(), QStringLiteral("Circle"));
        QCOMPARE(mark(EditorAnnotation::Label {}).actionName(), QStringLiteral("Text"));
        QCOMPARE(mark(EditorAnnotation::Redaction { {}, EditorRedactionMode::blur, {} }).actionName(),
            QStringLiteral("Blur (not secure)"));
    }

    void offset()
    {
        const QPointF by(5, -3);
        const QImage picture = patchPicture(10, 10);
        const EditorAnnotation redaction
            = mark(EditorAnnotation::Redaction { { 1, 2, 10, 10 }, EditorRedactionMode::pixelate, picture });
        const EditorAnnotation movedRedaction = redaction.offset(by);
        const auto &r = std::get<EditorAnnotation::Redaction>(movedRedaction.shape);
        QCOMPARE(r.rect, QRectF(6, -1, 10, 10));
        QCOMPARE(r.patch.cacheKey(), picture.cacheKey());
        QCOMPARE(r.mode, EditorRedactionMode::pixelate);

        EditorAnnotation step = mark(EditorAnnotation::Step { 4, { 10, 10 }, 20 }, white);
        step.labelSize = 22;
        const EditorAnnotation movedStep = step.offset(by);
        const auto &s = std::get<EditorAnnotation::Step>(movedStep.shape);
        QCOMPARE(s.centre, QPointF(15, 7));
        QCOMPARE(s.number, 4);
        QCOMPARE(s.radius, 20.0);
        QCOMPARE(movedStep.color, white);
        QCOMPARE(movedStep.labelSize, std::optional<double>(22));

        const EditorAnnotation pen = mark(EditorAnnotation::Pen { { { 0, 0 }, { 1, 1 } } }).offset(by);
        QCOMPARE(std::get<EditorAnnotation::Pen>(pen.shape).points, (QList<QPointF> { { 5, -3 }, { 6, -2 } }));
        const EditorAnnotation arrow = mark(EditorAnnotation::Arrow { { 0, 0 }, { 1, 1 } }).offset(by);
        QCOMPARE(std::get<EditorAnnotation::Arrow>(arrow.shape).tip, QPointF(6, -2));
    }

    void hits_data()
    {
        QTest::addColumn<EditorAnnotation>("annotation");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<bool>("hit");
        const EditorAnnotation arrow = mark(EditorAnnotation::Arrow { { 0, 0 }, { 100, 0 } });
        QTest::newRow("arrow, within half width and tolerance") << arrow << QPointF(50, 8.5) << 6.0 << true;
        QTest::newRow("arrow, beyond") << arrow << QPointF(50, 8.6) << 6.0 << false;
        QTest::newRow("arrow, beyond at a smaller tolerance") << arrow << QPointF(50, 8.5) << 3.0 << false;
        const EditorAnnotation dot = mark(EditorAnnotation::Arrow { { 20, 20 }, { 20, 20 } });
        QTest::newRow("zero arrow near its point") << dot << QPointF(20, 28) << 6.0 << true;
        const EditorAnnotation rectangle = mark(EditorAnnotation::Rectangle { { 10, 10, 50, 50 } });
        QTest::newRow("rectangle inside counts") << rectangle << QPointF(35, 35) << 6.0 << true;
        QTest::newRow("rectangle, just outside") << rectangle << QPointF(2, 35) << 6.0 << true;
        QTest::newRow("rectangle, too far") << rectangle << QPointF(1.9, 35) << 6.0 << false;
        const EditorAnnotation ellipse = mark(EditorAnnotation::Ellipse { { 0, 0, 100, 50 } });
        QTest::newRow("ellipse centre") << ellipse << QPointF(50, 25) << 6.0 << true;
        QTest::newRow("ellipse corner of its box") << ellipse << QPointF(2, 2) << 6.0 << false;
        const EditorAnnotation highlighter = mark(EditorAnnotation::Highlighter { { { 0, 0 }, { 100, 0 } }, 24 });
        QTest::newRow("highlighter by its own width") << highlighter << QPointF(50, 18) << 6.0 << true;
        QTest::newRow("empty pen") << mark(EditorAnnotation::Pen {}) << QPointF(0, 0) << 6.0 << false;
        const EditorAnnotation label = mark(EditorAnnotation::Label { QStringLiteral("Hi"), { 10, 10 } });
        QTest::newRow("label, grown by 2 and the tolerance") << label << QPointF(2, 12) << 6.0 << true;
        QTest::newRow("label, beyond") << label << QPointF(1.9, 12) << 6.0 << false;
        const EditorAnnotation step = mark(EditorAnnotation::Step { 1, { 50, 50 }, 16 });
        QTest::newRow("step box corner") << step << QPointF(26, 26) << 6.0 << true;
        const EditorAnnotation redaction = mark(
            EditorAnnotation::Redaction { { 10, 10, 20, 20 }, EditorRedactionMode::solid, patchPicture(20, 20) });
        QTest::newRow("redaction has no tolerance") << redaction << QPointF(9.5, 15) << 6.0 << false;
        QTest::newRow("redaction inside") << redaction << QPointF(10, 15) << 6.0 << true;
    }

    void hits()
    {
        QFETCH(EditorAnnotation, annotation);
        QFETCH(QPointF, point);
        QFETCH(double, tolerance);
        QFETCH(bool, hit);
        QCOMPARE(annotation.isHit(point, tolerance), hit);
    }

    void hitPassOrder()
    {
        const QPointF p(50, 50);
        const EditorAnnotation redaction = mark(
            EditorAnnotation::Redaction { { 0, 0, 100, 100 }, EditorRedactionMode::solid, patchPicture(100, 100) });
        const EditorAnnotation highlighter = mark(EditorAnnotation::Highlighter { { { 0, 50 }, { 100, 50 } }, 24 });
        const EditorAnnotation rectangle = mark(EditorAnnotation::Rectangle { { 40, 40, 20, 20 } });
        const EditorAnnotation bare
            = mark(EditorAnnotation::Redaction { { 0, 0, 100, 100 }, EditorRedactionMode::solid, {} });

        // Shapes before highlighters before covers, whatever lies on top.
        QCOMPARE(EditorMarks::markIndex({ rectangle, highlighter, redaction }, p, 6), std::optional<int>(0));
        QCOMPARE(EditorMarks::markIndex({ redaction, highlighter }, p, 6), std::optional<int>(1));
        QCOMPARE(EditorMarks::markIndex({ highlighter, redaction }, p, 6), std::optional<int>(0));
        QCOMPARE(EditorMarks::markIndex({ redaction }, p, 6), std::optional<int>(0));
        // A redaction without a cover is tried with the shapes.
        QCOMPARE(EditorMarks::markIndex({ bare, highlighter }, p, 6), std::optional<int>(0));
        // Within a pass the top mark wins.
        QCOMPARE(EditorMarks::markIndex({ rectangle, rectangle }, p, 6), std::optional<int>(1));
        QCOMPARE(EditorMarks::markIndex({ rectangle }, QPointF(300, 300), 6), std::nullopt);
    }

    void stepNumbers()
    {
        QCOMPARE(EditorMarks::nextStep({}), 1);
        const auto step = [](int n) { return mark(EditorAnnotation::Step { n, {}, 16 }); };
        QCOMPARE(EditorMarks::nextStep({ step(1), step(5), mark(EditorAnnotation::Pen {}) }), 6);
        QCOMPARE(EditorMarks::nextStep({ step(2), step(1) }), 3);
    }

    // ----- Drawing, compared by geometry -----

    void arrowIsAnOpenChevron()
    {
        const QImage image = drawn(mark(EditorAnnotation::Arrow { { 20, 80 }, { 180, 80 } }));
        const double head = std::min(160 * 0.5, 5 * 3.6);
        const QPointF barb = QPointF(180, 80) - head * QPointF(std::cos(-0.65), std::sin(-0.65));
        QVERIFY(qAlpha(image.pixel(barb.toPoint())) > 128);
        QVERIFY(qAlpha(image.pixel(100, 80)) > 128);
        // Between a barb and the shaft: not filled.
        QVERIFY(qAlpha(image.pixel(167, 84)) < 40);
        // Round caps reach half the width beyond the tail.
        const QRect ink = inkBounds(image);
        QVERIFY2(std::abs(ink.left() - 17.5) <= 1.5, qPrintable(describe(ink)));
        QVERIFY(qAlpha(image.pixel(100, 80)) > 0 && image.pixelColor(100, 80).red() > 150);
    }

    void arrowOfNoLengthDrawsNothing()
    {
        QVERIFY(inkBounds(drawn(mark(EditorAnnotation::Arrow { { 50, 50 }, { 50, 50 } })), 0).isEmpty());
    }

    void labelBubbleAndText()
    {
        const EditorAnnotation label = mark(EditorAnnotation::Label { QStringLiteral("Label"), { 30, 40 } });
        const QRectF bubble = EditorAnnotation::labelRect(QStringLiteral("Label"), { 30, 40 });
        const QImage image = drawn(label);
        QVERIFY2(near(inkBounds(image), bubble, 1.5), qPrintable(describe(inkBounds(image)) + describe(bubble)));
        // White text on the red bubble, inside the text's own area.
        bool whiteText = false;
        for (int y = int(bubble.top()) + 5; y < int(bubble.bottom()) - 5; ++y) {
            for (int x = int(bubble.left()) + 10; x < int(bubble.right()) - 10; ++x)
                whiteText |= image.pixelColor(x, y).green() > 200;
        }
        QVERIFY(whiteText);
        // Without its text only the bubble is drawn.
        const QImage bare = drawn(label, QSize(200, 160), false);
        for (int y = int(bubble.top()) + 5; y < int(bubble.bottom()) - 5; ++y) {
            for (int x = int(bubble.left()) + 10; x < int(bubble.right()) - 10; ++x)
                QCOMPARE(bare.pixel(x, y), image.pixel(int(bubble.left()) + 3, int(bubble.center().y())));
        }
    }

    void whiteMarksGetInkAndAnOutline()
    {
        QCOMPARE(EditorAnnotation::textColor(white), Theme::annotationColors().first().color);
        QCOMPARE(EditorAnnotation::textColor(red), QColor(Qt::white));
        const QImage image = drawn(mark(EditorAnnotation::Step { 7, { 100, 80 }, 20 }, white));
        // Ink-coloured text in the middle of the disc.
        bool dark = false;
        for (int y = 70; y < 90; ++y) {
            for (int x = 92; x < 108; ++x)
                dark |= image.pixelColor(x, y).red() < 80 && qAlpha(image.pixel(x, y)) == 255;
        }
        QVERIFY(dark);
        // The faint outline darkens the disc's rim.
        QVERIFY(image.pixelColor(80, 80).red() < 255 || image.pixelColor(80, 80).alpha() < 255);
        QVERIFY2(near(inkBounds(image), QRectF(80, 60, 40, 40), 1.5), qPrintable(describe(inkBounds(image))));
    }

    void stepNumberIsCentred()
    {
        const QImage image = drawn(mark(EditorAnnotation::Step { 8, { 100, 80 }, 24 }));
        QRect text;
        for (int y = 56; y < 104; ++y) {
            for (int x = 76; x < 124; ++x) {
                if (image.pixelColor(x, y).green() > 128)
                    text |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!text.isEmpty());
        QVERIFY2(std::abs(QRectF(text).center().x() - 100) <= 2, qPrintable(describe(text)));
        QVERIFY2(std::abs(QRectF(text).center().y() - 80) <= 2, qPrintable(describe(text)));
    }

    void highlighterIsTranslucent()
    {
        const QImage image = drawn(mark(EditorAnnotation::Highlighter { { { 20, 50 }, { 180, 50 } }, 24 }));
        QVERIFY(std::abs(qAlpha(image.pixel(100, 50)) - 97) <= 2);
        QVERIFY2(near(inkBounds(image), QRectF(8, 38, 184, 24), 1.5), qPrintable(describe(inkBounds(image))));
    }

    void smallRectangleIsAStadium()
    {
        const QImage image = drawn(mark(EditorAnnotation::Rectangle { { 50, 20, 12, 100 } }));
        // A stadium has no corner where its stroked box would have one.
        QCOMPARE(qAlpha(image.pixel(48, 18)), 0);
        QVERIFY(qAlpha(image.pixel(49, 19)) < 30);
        QVERIFY(qAlpha(image.pixel(50, 70)) > 128);
        QVERIFY2(near(inkBounds(image), QRectF(48, 18, 16, 104), 1.5), qPrintable(describe(inkBounds(image))));
    }

    void redactionDrawsItsPatch()
    {
        QImage patch(20, 10, QImage::Format_ARGB32_Premultiplied);
        patch.fill(Qt::blue);
        const QImage image
            = drawn(mark(EditorAnnotation::Redaction { { 10, 10, 20, 10 }, EditorRedactionMode::solid, patch }));
        QCOMPARE(inkBounds(image), QRect(10, 10, 20, 10));
        QVERIFY(
            inkBounds(drawn(mark(EditorAnnotation::Redaction { { 10, 10, 20, 10 }, EditorRedactionMode::solid, {} })))
                .isEmpty());
    }

    void highlightersLieUnderOtherMarks()
    {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The pen comes first in the list, the highlighter still goes under it.
        EditorMarks::drawMarks(painter,
            { mark(EditorAnnotation::Pen { { { 0, 50 }, { 100, 50 } } }, QColor(Qt::blue)),
                mark(EditorAnnotation::Highlighter { { { 50, 0 }, { 50, 100 } }, 24 }, QColor(Qt::yellow)) });
        painter.end();
        QCOMPARE(image.pixel(50, 50), qRgba(0, 0, 255, 255));
    }
};

QTEST_MAIN(EditorAnnotationTest)
#include "tst_editorannotation.moc"
