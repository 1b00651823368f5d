#include "Platform/Text/TesseractTextRecognizer.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

QImage page(const QList<std::tuple<QString, int, QPoint>> &texts, const QSize &size = QSize(900, 400))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    for (const auto &[text, pixelSize, origin] : texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        p.setFont(font);
        p.drawText(origin, text);
    }
    return image;
}

QString simplified(const QString &s)
{
    return s.simplified().toLower();
}

} // namespace

class TesseractTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TesseractTextRecognizer> m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = TesseractTextRecognizer::create();
        QVERIFY(m_engine);
    }

    void linesWithBoxes()
    {
        const QImage image = page(
            { { "Quarterly Report", 48, QPoint(40, 100) }, { "revenue grew in every region", 22, QPoint(40, 250) } });
        const QList<RecognizedTextLine> lines = m_engine->recognizeLines(image, 96);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(simplified(lines[0].text), QStringLiteral("quarterly report"));
        QCOMPARE(simplified(lines[1].text), QStringLiteral("revenue grew in every region"));
        QVERIFY(!lines[0].text.endsWith('\n'));
        // The boxes sit where the text was drawn (baselines at 100 and 250), the heading's taller.
        QVERIFY(lines[0].box.top() > 40 && lines[0].box.bottom() < 115);
        QVERIFY(lines[1].box.top() > 220 && lines[1].box.bottom() < 260);
        QVERIFY(lines[0].box.height() > lines[1].box.height());
        QVERIFY(lines[0].box.left() >= 35 && lines[0].box.left() <= 50);
        for (const RecognizedTextLine &l : lines)
            QVERIFY(l.confidence > 0.5 && l.confidence <= 1.0);
    }

    void engineIsReused()
    {
        // The same engine reads one image after another; the second does not see the first's text.
        QCOMPARE(m_engine->recognizeLines(page({ { "first picture", 30, QPoint(20, 60) } }), 96).size(), 1);
        const auto second = m_engine->recognizeLines(page({ { "second picture", 30, QPoint(20, 300) } }), 144);
        QCOMPARE(second.size(), 1);
        QCOMPARE(simplified(second[0].text), QStringLiteral("second picture"));
    }

    void nothingToRead()
    {
        QVERIFY(m_engine->recognizeLines(page({}), 96).isEmpty());
        QVERIFY(m_engine->recognizeLines(QImage(), 96).isEmpty());
        QVERIFY(m_engine->recognizeLines(QImage(1, 1, QImage::Format_RGB32), 96).isEmpty());
    }

    void missingLanguage() { QVERIFY(!TesseractTextRecognizer::create(QStringLiteral("no-such-language"))); }
};

QTEST_MAIN(TesseractTest)
#include "tst_tesseract.moc"
