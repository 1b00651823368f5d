#include "Framewright/Search/TesseractScreenshotText.h"
#include "FramewrightSearch/Layout/ScreenshotLayout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A web page: a large headline, two columns of text and, when asked, a photo between them.
QImage page(bool withPhoto)
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (withPhoto) {
        QRandomGenerator random(11);
        for (int y = 250; y < 650; ++y)
            for (int x = 450; x < 950; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont headline(QStringLiteral("DejaVu Sans"));
    headline.setPixelSize(44);
    painter.setFont(headline);
    painter.drawText(QPoint(60, 110), QStringLiteral("Mountain Bikes of the Alps"));
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(16);
    painter.setFont(body);
    const QStringList words { QStringLiteral("Riders climb the pass early in the morning"),
        QStringLiteral("Gravel roads wind through quiet valleys"), QStringLiteral("Lakes shine below the summit huts"),
        QStringLiteral("Every stage ends with a warm dinner") };
    for (int i = 0; i < 14; ++i) {
        painter.drawText(QPoint(40, 220 + i * 40), words.at(i % words.size()));
        painter.drawText(QPoint(1000, 220 + i * 40), words.at((i + 1) % words.size()));
    }
    return image;
}

} // namespace

class TesseractScreenshotTextTest : public QObject
{
    Q_OBJECT
private slots:
    // One real Tesseract run, judged loosely: the lines it finds lead to the right layout.
    void layoutFromRealText()
    {
        std::unique_ptr<ScreenshotText> text = TesseractScreenshotText::create();
        if (!text)
            QSKIP("Tesseract's English data is not installed");

        const QImage withPhoto = page(true);
        const QList<QRectF> boxes = text->lineBoxes(withPhoto);
        QVERIFY2(boxes.size() >= 20, qPrintable(QString::number(boxes.size())));
        for (const QRectF &box : boxes)
            QVERIFY(box.left() >= 0.0 && box.right() <= 1.0 && box.top() >= 0.0 && box.bottom() <= 1.0);

        const ScreenshotLayout layout = ScreenshotLayout::read(withPhoto, boxes);
        QCOMPARE(layout.kind, ScreenshotLayout::Kind::pictureInPage);
        const QRectF photo(450, 250, 500, 400);
        const double tolerance = 2 * 1400.0 / 128; // two grid cells
        QVERIFY2(std::abs(layout.picture.left() - photo.left()) <= tolerance
                && std::abs(layout.picture.right() - photo.right()) <= tolerance
                && std::abs(layout.picture.top() - photo.top()) <= tolerance
                && std::abs(layout.picture.bottom() - photo.bottom()) <= tolerance,
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(layout.picture.x())
                           .arg(layout.picture.y())
                           .arg(layout.picture.width())
                           .arg(layout.picture.height())));

        const std::optional<QString> headline = ScreenshotLayout::headline(withPhoto, layout.picture, *text);
        QVERIFY(headline);
        QVERIFY2(headline->contains(QLatin1String("Bikes")), qPrintable(*headline));

        QCOMPARE(ScreenshotLayout::read(page(false), *text).kind, ScreenshotLayout::Kind::text);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TesseractScreenshotTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tesseractscreenshottext.moc"
